begin
  ShowMessage('hi ' + 'мир');
end.
