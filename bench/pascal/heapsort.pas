{ Heapsort of 100,000 pseudo-random Integers in a global array, by routines of while loops;
  then a count of the pairs out of order and a checksum of the sorted array. }
var
  a: array[100000] of Integer;
  n, i, seed, bad, check: Integer;

procedure Sift(first, last: Integer);
var
  root, child, t: Integer;
begin
  root := first;
  while root * 2 + 1 <= last do
  begin
    child := root * 2 + 1;
    if child < last then
      if a[child] < a[child + 1] then
        child := child + 1;
    if a[root] < a[child] then
    begin
      t := a[root];
      a[root] := a[child];
      a[child] := t;
      root := child;
    end
    else
      root := last;
  end;
end;

procedure HeapSort(count: Integer);
var
  first, last, t: Integer;
begin
  first := (count - 2) div 2;
  while first >= 0 do
  begin
    Sift(first, count - 1);
    first := first - 1;
  end;
  last := count - 1;
  while last > 0 do
  begin
    t := a[last];
    a[last] := a[0];
    a[0] := t;
    last := last - 1;
    Sift(0, last);
  end;
end;

begin
  n := 100000;
  seed := 1;
  for i := 0 to n - 1 do
  begin
    seed := (seed * 75 + 74) mod 65537;
    a[i] := seed;
  end;
  HeapSort(n);
  bad := 0;
  check := 0;
  for i := 1 to n - 1 do
  begin
    if a[i - 1] > a[i] then
      bad := bad + 1;
    check := (check + a[i] * (i mod 7)) mod 999983;
  end;
  ShowMessage(bad);
  ShowMessage(check);
end.
