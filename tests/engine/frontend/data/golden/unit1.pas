var u: Integer;
begin
  u := 1;
end.
