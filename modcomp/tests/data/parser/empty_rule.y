/* An empty rule: lr_tables must refuse it, a reduction needs a first symbol for its position. */
%token TK_SEMI 2
%token TK_IDENTIFIER 32
%%
unit
  : unit TK_IDENTIFIER { A(10) }
  | %empty { A(0) }
  ;
%%
