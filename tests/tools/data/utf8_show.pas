uses 'utf8_unit.pas';
var Итог: Integer;
begin
  Итог := Удвоить(21);
  ShowMessage('Готово ' + IntToStr(Итог));
end.
