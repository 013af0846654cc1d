var
  sl: TStringList;
  i, n, found, at: Integer;
  s: String;
begin
  sl := TStringList.Create;
  n := 200000;
  for i := 1 to n do
    sl.Add(IntToStr((i * 7919) mod 1000003));
  found := 0;
  for i := 0 to n - 1 do
    if Length(sl[i]) > 5 then found := found + 1;
  sl.Sort;
  for i := 0 to n - 1 do
  begin
    s := sl[i];
    if sl.Find(s, at) then found := found + 1;
  end;
  ShowMessage(found);
  sl.Free;
end.
