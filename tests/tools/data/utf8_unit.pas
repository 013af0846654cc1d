function Удвоить(Число: Integer): Integer;
begin
  Result := Число * 2;
end;

begin
end.
