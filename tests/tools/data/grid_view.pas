var
  SG: TStringGrid;
  r, c: Integer;
  ok: Boolean;
begin
  SG := fs_Create_StringGrid(nil, nil);
  SG.ColCount := 3;
  SG.RowCount := 4;
  StringGrid_Cells_Put(SG, 0, 0, 'No');
  StringGrid_Cells_Put(SG, 1, 0, 'Name');
  StringGrid_Cells_Put(SG, 2, 0, 'Price');
  for r := 1 to 3 do
  begin
    StringGrid_Cells_Put(SG, 0, r, IntToStr(r));
    StringGrid_Cells_Put(SG, 1, r, '  item ' + IntToStr(r * 111) + '  ');
    StringGrid_Cells_Put(SG, 2, r, FloatToStr(r * 2.5));
  end;
  StringGrid_Cells_Put(SG, 2, 2, '7', true);
  StringGrid_AutoResize(SG, true, 0, 65, 0);
  ok := StringGrid_View('Grid', '  Prices  ', SG, true);
  if ok then ShowMessage('view: OK');
  ShowMessage('row=' + IntToStr(StringGrid_Row(SG)) +
    ' col=' + IntToStr(StringGrid_Col(SG)) + ' cell=' + StringGrid_Cells_Get(SG, 1, 3));
  StringGrid_Clear(SG);
  ShowMessage('after clear=' + IntToStr(StringGrid_Row(SG)));
end.
