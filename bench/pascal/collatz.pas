var
  k, n, x, steps: Integer;
begin
  steps := 0;
  for k := 1 to 5 do
    for n := 1 to 9999 do
    begin
      x := n;
      while x <> 1 do
      begin
        if x mod 2 = 0 then x := x div 2 else x := 3 * x + 1;
        steps := steps + 1;
      end;
    end;
  ShowMessage(steps);
end.
