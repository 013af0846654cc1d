var
  i, s: Integer;
begin
  s := 0;
  for i := 1 to 10 do
    s := s + i;
  ShowMessage('Sum of 1..10 = ' + IntToStr(s));
end.
