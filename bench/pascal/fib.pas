function Fib(n: Integer): Integer;
begin
  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2);
end;

var
  r: Integer;
begin
  r := Fib(27);
  ShowMessage(r);
end.
