uses 'bad_unit.pas';
begin
end.
