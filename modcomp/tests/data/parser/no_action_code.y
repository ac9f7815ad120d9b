/* The second alternative has no action code: lr_tables must refuse the grammar. */
%token TK_SEMI 2
%token TK_IDENTIFIER 32
%%
unit
  : unit TK_IDENTIFIER { A(10) }
  | TK_IDENTIFIER
  ;
%%
