function F(n: Integer): Extended;
begin
  Result := Abs(Abs(Abs(Abs(Abs(Abs(Abs(Abs(Abs(Abs(Abs(Abs(Abs(Abs(Abs(Abs(F(n + 1)))))))))))))))));
end;
begin
  F(0);
end.
