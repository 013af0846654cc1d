var
  i, j, c: Integer;
begin
  c := 0;
  for i := 1 to 600 do
    for j := 0 to 9999 do
      if ((i xor j) and 3) = 0 then c := c + 1;
  ShowMessage(c);
end.
