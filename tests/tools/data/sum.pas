var
  i, s: Integer;
  t: String;
begin
  for i := 1 to 4 do
    s := s + i;
  t := 'Sумма';
end.
