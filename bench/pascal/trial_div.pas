{ The primes under 300,000 counted by trial division: each number is divided by 2, 3, 4, ...
  up to its square root. }
var
  n, d, count, limit: Integer;
  prime: Boolean;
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
