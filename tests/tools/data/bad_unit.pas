var u: Integer;
begin
  u := Missing;
end.
