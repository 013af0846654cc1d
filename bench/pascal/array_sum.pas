var
  a: array[0..999999] of Integer;
  i: Integer;
  s: Double;
begin
  for i := 0 to 999999 do
    a[i] := i;
  s := 0;
  for i := 0 to 999999 do
    s := s + a[i];
  ShowMessage(s);
end.
