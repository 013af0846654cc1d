var a: Variant;
begin
  a := VarArrayCreate([0, 2000000000], varVariant);
end.
