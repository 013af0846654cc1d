var Q: TQuery; n: Integer; v, first, dead: String;
begin
  Q := TQuery.Create(nil);
  Q.DatabaseName := '';
  Convert_SDF_to_List('|', 'CREATE TABLE P (ID INTEGER)', Q.SQL);
  Q.ExecSQL;
  Convert_SDF_to_List('|', 'ALTER TABLE P ADD COLUMN NAME VARCHAR(20)', Q.SQL);
  Q.ExecSQL;
  Convert_SDF_to_List('|', 'INSERT INTO P (ID) VALUES (1)', Q.SQL);
  DB_ExecSQL('', Q.SQL);
  Convert_SDF_to_List('|', 'INSERT INTO P (ID) VALUES (2)', Q.SQL);
  Q.ExecSQL;
  DB_PutMemoFieldValue('', 'P', 'NAME', 'ID=2', ' Petr ', True);
  v := DB_GetFieldValue('', 'P', 'NAME', 'ID=2');
  Convert_SDF_to_List('|', 'SELECT * FROM P ORDER BY ID', Q.SQL);
  Q.Open;
  n := DB_RecordCount(Q);
  first := Q.FieldByName('ID').AsString;
  Query_Clear(Q);
  dead := 'alive';
  try
    DB_RecordCount(Q);
  except
    dead := 'dead';
  end;
end.
