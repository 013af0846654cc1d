// The spreadsheet functions against the in-process servers: a workbook written cell by cell
// and saved, a Jet workbook built, filled and closed; files in the current folder.
var X, S, cnn: Variant; Row, Col: Integer;
begin
  X := Excel_Open(0, 1);
  S := Excel_GetList(X, 1);
  Excel_PutValue_to_Cell(S, 1, 1, 1, 1, 'Èìÿ');
  Excel_PutValue_to_Cell(S, 2, 1, 0, 0, '12,5');
  Excel_PutValue_to_Cell(S, 3, 1, 0, 0, '01.02.2024');
  Excel_PutValue_to_Cell(S, 4, 1, 0, 0, '''007');
  Excel_SetBorder1_to_Cell(S, 2, 1, 7, 0, 0, 0);
  ShowMessage(Excel_GetNameList(X, 1) + ' ' + Excel_GetValue_from_Cell(S, 1, 1) + ' ' +
              Excel_GetValue_from_Cell(S, 2, 1) + ' ' + Excel_GetValue_from_Cell(S, 4, 1));
  ShowMessage(IntToStr(Excel_GetBorder1_LineStyle_in_Cell(S, 2, 1, 4)));
  if Excel_GetCoordLastCellInList(X, 1, False, Row, Col) then
    ShowMessage(IntToStr(Row) + ',' + IntToStr(Col));
  ShowMessage(VarToStr(Excel_SaveFile(X, 'cells.xlsx', True, False)));
  X.Quit;
  cnn := JetOLEDB40_Create_to_Excel('rows.xlsx', 'A,B', True);
  ShowMessage(VarToStr(JetOLEDB40_Insert_in_Excel(cnn, 1, '', '1,''a''')));
  ShowMessage(VarToStr(JetOLEDB40_Insert_in_Excel(cnn, 1, 'B,A', '''Á'',2')));
  ShowMessage(VarToStr(JetOLEDB40_Close(cnn)));
end.
