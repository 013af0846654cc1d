// Deep but sound: 900 nested calls, each inside an expression of 16 calls.
var r: Extended;
function F(n: Integer): Extended;
begin
  if n = 0 then Result := 0
  else Result := Abs(Abs(Abs(Abs(Abs(Abs(Abs(Abs(Abs(Abs(Abs(Abs(Abs(Abs(Abs(Abs(F(n - 1) + 1))))))))))))))));
end;
begin
  r := F(900);
end.
