{ The program of trial_div.pas with every variable a Variant: the primes under 300,000 counted
  by trial division. }
var
  n, d, count, limit: Variant;
  prime: Variant;
begin
  limit := 300000;
  count := 0;
  for n := 2 to limit - 1 do
  begin
    prime := True;
    d := 2;
    while d * d <= n do
    begin
      if n mod d = 0 then
      begin
        prime := False;
        Break;
      end;
      d := d + 1;
    end;
    if prime then
      count := count + 1;
  end;
  ShowMessage(count);
end.
