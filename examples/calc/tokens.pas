unit Tokens;

interface

type
  TTokenKind = (tkNumber, tkOperator, tkEnd);
  TToken = record
    Kind: TTokenKind;
    Value: Real;
  end;

procedure NextToken(const S: string; var T: TToken);

implementation

procedure NextToken(const S: string; var T: TToken);
var
  Code: Integer;
begin
  Val(S, T.Value, Code);
  if Code = 0 then T.Kind := tkNumber else T.Kind := tkEnd;
end;

end.
