#language PascalScript
function Square(x: Integer): Integer;
begin
  Result := x * x;
end;

var
  i, s: Integer;
begin
  s := 0;
  for i := 1 to 10 do
    s := s + Square(i);
  ShowMessage('Sum of the squares of 1..10 = ' + IntToStr(s));
end.
