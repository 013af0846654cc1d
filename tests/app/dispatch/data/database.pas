var Q: TQuery; F: Variant; n: Integer; v, first, dead, cast: String;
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
  // A field where a query belongs is the invalid-cast error.
  F := Q.FieldByName('ID');
  cast := 'accepted';
  try
    Query_Clear(F);
  except
    cast := 'refused';
  end;
  Query_Clear(Q);
  dead := 'alive';
  try
    DB_RecordCount(Q);
  except
    dead := 'dead';
  end;
end.
