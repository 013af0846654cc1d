{ The product of two 200 x 200 matrices of Doubles filled from their indexes, and the sum of
  the product's elements: the program of cppscript/matrix.cpp with counting loops. }
var
  n, i, j, k, pass, passes: Integer;
  a, b, c: array[0..199, 0..199] of Double;
  s, sum: Double;
begin
  n := 200;
  passes := 1;
  for i := 0 to n - 1 do
    for j := 0 to n - 1 do
    begin
      a[i, j] := (i + j) * 0.5;
      b[i, j] := (i - j) * 0.25;
    end;
  for pass := 1 to passes do
    for i := 0 to n - 1 do
      for j := 0 to n - 1 do
      begin
        s := 0;
        for k := 0 to n - 1 do
          s := s + a[i, k] * b[k, j];
        c[i, j] := s;
      end;
  sum := 0;
  for i := 0 to n - 1 do
    for j := 0 to n - 1 do
      sum := sum + c[i, j];
  ShowMessage(sum);
end.
