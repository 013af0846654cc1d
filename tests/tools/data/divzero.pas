var i: Integer;
begin
  i := 1 div 0;
end.
