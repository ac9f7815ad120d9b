/* The grammar of the model language. Bison computes the LALR(1) automaton from it at build
   time; lr_tables converts that automaton into the tables of our own parse loop. Each rule
   ends in { A(n) }: n is the rule's semantic action code, read by the converter in rule order
   (0 none, 8 pass the first value through, 9 start a list, 10 append to a list). Nothing else
   of the actions is used, and no mid-rule actions may appear. The other codes go by area:
   1-6 and 83-92 external declarations, function heads and tasks; 7-32 and 93 functional
   blocks and property lists; 33-56 I/O objects; 57-82 when clauses, events and interrupt
   sources; 94-133 specifiers, declarators, structures, enumerations and type names; 134-153
   timers, message tags, network variables and bind attributes; 154-162 configuration
   properties; 163-189 statements; 190-238 expressions.
   The token names and numbers are those of modcomp/tokens.h; the generated tables check it. */
%token TK_SEMI 2
%token TK_LBRACE 3
%token TK_RBRACE 4
%token TK_COMMA 5
%token TK_ELLIPSIS 6
%token TK_ASSIGN 7
%token TK_QUESTION 8
%token TK_COLON 9
%token TK_OROR 10
%token TK_ANDAND 11
%token TK_OR 12
%token TK_XOR 13
%token TK_AND 14
%token TK_PLUS 15
%token TK_MINUS 16
%token TK_STAR 17
%token TK_SLASH 18
%token TK_PERCENT 19
%token TK_NOT 20
%token TK_TILDE 21
%token TK_ARROW 22
%token TK_DOT 23
%token TK_DOTDOT 24
%token TK_LPAREN 25
%token TK_RPAREN 26
%token TK_LBRACKET 27
%token TK_RBRACKET 28
%token TK_SCOPE 29
%token TK_CONSTANT 30
%token TK_STRING 31
%token TK_IDENTIFIER 32
%token TK_TYPENAME 33
%token TK_EQUALITY_OP 34
%token TK_RELATIONAL_OP 35
%token TK_SHIFT_OP 36
%token TK_ASSIGN_OP 37
%token TK_INC_DEC 38
%token TK_DIRECTION 39
%token TK_PIN 40
%token TK_IO_MODEL 41
%token TK_BUILTIN_FUNCTION 42
%token TK_INDEX_FUNCTION 43
%token TK_IO_OPTION 44
%token TK_IO_PARAMETER 45
%token TK_NODE_EVENT 46
%token TK_RESET 47
%token TK_RANGE 48
%token TK_MESSAGE_EVENT 49
%token TK_NV_EVENT 50
%token TK_TIMER 51
%token TK_SERVICE 52
%token TK_RATE 53
%token TK_STORAGE 54
%token TK_MEMORY 55
%token TK_QUALIFIER 56
%token TK_BASIC_TYPE 57
%token TK_SIZE 58
%token TK_STRUCT_UNION 59
%token TK_MESSAGE_OBJECT 60
%token TK_IO_PIN_OPTION 61
%token TK_BIND 62
%token TK_IO_SPEED 63
%token TK_CP_FLAG 64
%token TK_LOCK 65
%token TK_PARITY 66
%token TK_AUTH 67
%token TK_BIND_INFO 68
%token TK_BREAK 69
%token TK_CASE 70
%token TK_CHANGEABLE_TYPE 71
%token TK_CLOCKEDGE 72
%token TK_CONFIG 73
%token TK_CONTINUE 74
%token TK_CP_KEYWORD 75
%token TK_CP_FAMILY 76
%token TK_CP_INFO 77
%token TK_DEFAULT 78
%token TK_DEVICE_PROPERTIES 79
%token TK_DIRECTOR 80
%token TK_DO 81
%token TK_ELSE 82
%token TK_ENUM 83
%token TK_EXPAND_ARRAY_INFO 84
%token TK_EXTERNAL_NAME 85
%token TK_EXTERNAL_RESOURCE_NAME 86
%token TK_FB_PROPERTIES 87
%token TK_FBLOCK 88
%token TK_FOR 89
%token TK_GLOBAL 90
%token TK_GLOBAL_INDEX 91
%token TK_GOTO 92
%token TK_IF 93
%token TK_IMPLEMENTATION_SPECIFIC 94
%token TK_IMPLEMENTS 95
%token TK_INTERRUPT 96
%token TK_INVERT 97
%token TK_IO_CHANGES 98
%token TK_IO_SET_CLOCK 99
%token TK_IO_UPDATE_OCCURS 101
%token TK_MSG_TAG 102
%token TK_NETWORK 103
%token TK_KESTRIXWIRE 104
%token TK_NONCONFIG 105
%token TK_NV_LEN 106
%token TK_NV_PROPERTIES 107
%token TK_OFFLINE 108
%token TK_POLLED 109
%token TK_PREEMPT_SAFE 110
%token TK_PRIORITY 111
%token TK_RANGE_MOD_STRING 112
%token TK_REPEATING 113
%token TK_RETURN 114
%token TK_SD_STRING 115
%token TK_SIZEOF 116
%token TK_SLEEP 117
%token TK_STATIC 118
%token TK_SWITCH 119
%token TK_SYNC 120
%token TK_TIMER_EXPIRES 121
%token TK_TIMING 122
%token TK_WHEN 123
%token TK_WHILE 124

%start translation_unit
%expect 0

%%

translation_unit
  : translation_unit external_declaration { A(0) }
  | external_declaration { A(0) }
  ;

external_declaration
  : TK_SEMI { A(0) }
  | declaration TK_SEMI { A(1) }
  | function_head compound_statement { A(2) }
  | fblock_declaration TK_SEMI { A(3) }
  | io_object_declaration TK_SEMI { A(4) }
  | TK_DEVICE_PROPERTIES property_list { A(5) }
  | when_clauses compound_statement { A(6) }
  | interrupt_head compound_statement { A(83) }
  ;

declaration
  : init_declarators { A(84) }
  | init_declarators_no_specifiers { A(85) }
  | declaration_specifiers { A(86) }
  ;

function_head
  : function_declarator_head parameter_declarations { A(87) }
  | function_declarator_head { A(88) }
  ;

compound_statement
  : block_open block_declarations statements block_close { A(163) }
  | block_open block_declarations block_close { A(163) }
  | block_open statements block_close { A(163) }
  | block_open block_close { A(163) }
  ;

fblock_declaration
  : fblock_head TK_FB_PROPERTIES property_list { A(7) }
  | fblock_head { A(8) }
  ;

io_object_declaration
  : io_object_head TK_IDENTIFIER TK_ASSIGN assignment_expression { A(33) }
  | io_object_head TK_IDENTIFIER { A(34) }
  ;

property_list
  : TK_LBRACE property_items list_end { A(11) }
  ;

when_clauses
  : when_clauses when_clause { A(10) }
  | when_clause { A(9) }
  ;

interrupt_head
  : TK_INTERRUPT TK_LPAREN interrupt_source TK_RPAREN { A(76) }
  ;

fblock_head
  : TK_FBLOCK TK_IDENTIFIER TK_LBRACE fblock_body { A(12) }
  ;

fblock_body
  : fblock_members TK_DIRECTOR TK_IDENTIFIER TK_SEMI fblock_tail { A(13) }
  | fblock_members fblock_tail { A(14) }
  | TK_DIRECTOR TK_IDENTIFIER TK_SEMI fblock_tail { A(15) }
  | fblock_tail { A(16) }
  ;

fblock_members
  : fblock_members fblock_member TK_SEMI { A(10) }
  | fblock_member TK_SEMI { A(9) }
  ;

fblock_tail
  : fblock_close TK_EXTERNAL_NAME TK_LPAREN string_literal TK_RPAREN { A(17) }
  | fblock_close TK_EXTERNAL_RESOURCE_NAME TK_LPAREN string_literal TK_RPAREN { A(18) }
  | fblock_close TK_EXTERNAL_RESOURCE_NAME TK_LPAREN assignment_expression TK_COLON assignment_expression TK_RPAREN { A(19) }
  | fblock_close { A(8) }
  ;

fblock_member
  : property_target TK_IMPLEMENTS TK_IDENTIFIER { A(20) }
  | property_target TK_IMPLEMENTS TK_TYPENAME { A(20) }
  | property_target TK_IMPLEMENTATION_SPECIFIC TK_LPAREN assignment_expression TK_RPAREN TK_IDENTIFIER { A(21) }
  | property_target TK_IMPLEMENTATION_SPECIFIC TK_LPAREN assignment_expression TK_RPAREN TK_TYPENAME { A(21) }
  ;

property_target
  : TK_IDENTIFIER index { A(22) }
  | TK_IDENTIFIER { A(23) }
  ;

assignment_expression
  : conditional_expression assignment_operator assignment_expression { A(190) }
  | conditional_expression { A(8) }
  ;

fblock_close
  : TK_RBRACE TK_IDENTIFIER index { A(24) }
  | TK_RBRACE TK_IDENTIFIER { A(25) }
  ;

string_literal
  : string_literal TK_STRING { A(193) }
  | TK_STRING { A(8) }
  ;

index
  : TK_LBRACKET expression TK_RBRACKET { A(194) }
  ;

property_items
  : property_items TK_COMMA property_item { A(10) }
  | property_item { A(9) }
  ;

list_end
  : TK_COMMA TK_RBRACE { A(0) }
  | TK_RBRACE { A(0) }
  ;

property_item
  : scoped_property_target TK_ASSIGN initializer range_clause { A(26) }
  | scoped_property_target range_clause TK_ASSIGN initializer { A(27) }
  | scoped_property_target range_clause { A(28) }
  | scoped_property_target TK_ASSIGN initializer { A(29) }
  | scoped_property_target { A(30) }
  ;

scoped_property_target
  : TK_GLOBAL property_target { A(31) }
  | TK_STATIC property_target { A(32) }
  | property_target { A(8) }
  ;

initializer
  : assignment_expression { A(8) }
  | TK_LBRACE initializer_list list_end { A(103) }
  ;

range_clause
  : TK_RANGE_MOD_STRING TK_LPAREN string_literal TK_RPAREN { A(93) }
  ;

cp_info_end
  : TK_COMMA TK_RPAREN { A(0) }
  | TK_RPAREN { A(0) }
  ;

io_object_head
  : io_object_head io_option { A(35) }
  | io_pin_model { A(8) }
  ;

io_option
  : TK_IO_OPTION { A(36) }
  | TK_INVERT { A(37) }
  | TK_KESTRIXWIRE { A(38) }
  | TK_SIZE { A(39) }
  | TK_CLOCKEDGE TK_LPAREN clock_edge TK_RPAREN { A(40) }
  | io_pin_option TK_LPAREN TK_PIN TK_RPAREN { A(41) }
  | TK_IO_PARAMETER TK_LPAREN assignment_expression TK_RPAREN { A(42) }
  | TK_TIMING TK_LPAREN conditional_expression TK_COMMA conditional_expression TK_COMMA conditional_expression TK_RPAREN { A(43) }
  | TK_IO_MODEL TK_LPAREN conditional_expression TK_RPAREN { A(44) }
  | TK_PARITY TK_LPAREN TK_IDENTIFIER TK_RPAREN { A(45) }
  | io_speed { A(8) }
  ;

io_pin_model
  : TK_PIN TK_DIRECTION io_model { A(46) }
  | TK_PIN io_model { A(47) }
  ;

io_model
  : TK_IO_MODEL { A(48) }
  | TK_KESTRIXWIRE { A(49) }
  ;

clock_edge
  : TK_PLUS { A(50) }
  | TK_MINUS { A(51) }
  | TK_PLUS TK_MINUS { A(52) }
  ;

io_pin_option
  : TK_IO_PIN_OPTION { A(53) }
  | TK_SYNC { A(54) }
  ;

conditional_expression
  : logical_or_expression TK_QUESTION expression TK_COLON conditional_expression { A(191) }
  | logical_or_expression { A(8) }
  ;

io_speed
  : TK_IO_SPEED { A(55) }
  ;

when_clause
  : TK_PRIORITY when_keyword when_event { A(57) }
  | when_keyword when_event { A(58) }
  ;

when_keyword
  : TK_PREEMPT_SAFE TK_WHEN { A(59) }
  | TK_WHEN { A(60) }
  ;

when_event
  : parenthesized_expression { A(61) }
  | TK_LPAREN TK_RESET TK_RPAREN { A(62) }
  ;

parenthesized_expression
  : TK_LPAREN expression TK_RPAREN { A(195) }
  ;

event
  : TK_NODE_EVENT { A(63) }
  | TK_OFFLINE { A(64) }
  | io_changes { A(65) }
  | TK_IO_UPDATE_OCCURS TK_LPAREN TK_IDENTIFIER TK_RPAREN { A(66) }
  | TK_MESSAGE_EVENT TK_LPAREN expression TK_RPAREN { A(67) }
  | TK_MESSAGE_EVENT { A(68) }
  | TK_NV_EVENT TK_LPAREN TK_IDENTIFIER TK_DOTDOT TK_IDENTIFIER TK_RPAREN { A(69) }
  | TK_NV_EVENT TK_LPAREN TK_IDENTIFIER index TK_RPAREN { A(70) }
  | TK_NV_EVENT TK_LPAREN TK_IDENTIFIER TK_RPAREN { A(71) }
  | TK_NV_EVENT { A(72) }
  | TK_TIMER_EXPIRES TK_LPAREN TK_IDENTIFIER TK_RPAREN { A(73) }
  | TK_TIMER_EXPIRES { A(74) }
  ;

io_changes
  : TK_IO_CHANGES TK_LPAREN TK_IDENTIFIER TK_RPAREN { A(75) }
  ;

expression
  : expression TK_COMMA assignment_expression { A(192) }
  | assignment_expression { A(8) }
  ;

interrupt_source
  : TK_IDENTIFIER { A(77) }
  | TK_PIN { A(78) }
  | TK_PIN TK_COMMA TK_MINUS { A(79) }
  | TK_PIN TK_COMMA TK_PLUS { A(80) }
  | TK_PIN TK_COMMA TK_CLOCKEDGE TK_LPAREN clock_edge TK_RPAREN { A(81) }
  | TK_REPEATING { A(82) }
  | TK_REPEATING TK_COMMA string_literal { A(82) }
  ;

function_declarator_head
  : declaration_specifiers declarator { A(89) }
  | declarator { A(90) }
  ;

parameter_declarations
  : parameter_declarations parameter_declaration_old { A(10) }
  | parameter_declaration_old { A(9) }
  ;

declaration_specifiers
  : declaration_specifiers declaration_specifier { A(10) }
  | declaration_specifier { A(9) }
  ;

declarator
  : TK_STAR qualifiers declarator { A(94) }
  | TK_STAR declarator { A(94) }
  | direct_declarator { A(8) }
  ;

parameter_declaration_old
  : declaration_specifiers declarator_list TK_SEMI { A(91) }
  ;

declarator_list
  : declarator_list TK_COMMA declarator { A(10) }
  | declarator { A(9) }
  ;

init_declarators
  : init_declarators TK_COMMA init_declarator_with_properties { A(95) }
  | declaration_specifiers init_declarator_with_properties { A(96) }
  ;

init_declarators_no_specifiers
  : init_declarators_no_specifiers TK_COMMA init_declarator_with_properties { A(95) }
  | init_declarator_with_properties { A(97) }
  ;

block_declarations
  : block_declarations block_declaration TK_SEMI { A(92) }
  | block_declaration TK_SEMI { A(92) }
  ;

block_declaration
  : init_declarators { A(98) }
  | declaration_specifiers { A(99) }
  ;

init_declarator_with_properties
  : init_declarator_with_properties TK_NV_PROPERTIES property_list { A(100) }
  | init_declarator { A(8) }
  ;

init_declarator
  : declarator TK_ASSIGN initializer { A(101) }
  | declarator { A(102) }
  ;

initializer_list
  : initializer_list TK_COMMA initializer { A(10) }
  | initializer { A(9) }
  ;

declaration_specifier
  : TK_STORAGE { A(104) }
  | TK_STATIC { A(105) }
  | TK_MEMORY { A(106) }
  | TK_CONFIG { A(107) }
  | TK_QUALIFIER { A(108) }
  | type_specifier { A(8) }
  | network_variable_specifier { A(8) }
  | timer_specifier { A(8) }
  | TK_MSG_TAG { A(134) }
  | bind_info_specifier { A(8) }
  | config_property_specifier { A(8) }
  ;

type_specifier
  : TK_BASIC_TYPE { A(109) }
  | TK_SIZE { A(110) }
  | enum_specifier { A(8) }
  | struct_or_union_specifier { A(8) }
  | TK_TYPENAME { A(111) }
  ;

network_variable_specifier
  : network_variable_kind TK_SD_STRING TK_LPAREN string_literal TK_RPAREN { A(135) }
  | network_variable_kind { A(8) }
  ;

timer_specifier
  : TK_TIMER TK_REPEATING { A(136) }
  | TK_TIMER { A(137) }
  ;

bind_info_specifier
  : TK_BIND_INFO TK_LPAREN bind_attributes TK_RPAREN { A(138) }
  | TK_BIND_INFO TK_LPAREN TK_RPAREN { A(139) }
  ;

config_property_specifier
  : config_property_info range_clause { A(154) }
  | config_property_info { A(8) }
  ;

qualifiers
  : qualifiers TK_QUALIFIER { A(112) }
  | TK_QUALIFIER { A(112) }
  ;

enum_specifier
  : TK_ENUM name enum_open enumerators_end { A(113) }
  | TK_ENUM enum_open enumerators_end { A(113) }
  | TK_ENUM name { A(114) }
  ;

struct_or_union_specifier
  : TK_STRUCT_UNION name TK_LBRACE member_declarations TK_RBRACE { A(115) }
  | TK_STRUCT_UNION TK_LBRACE member_declarations TK_RBRACE { A(115) }
  | TK_STRUCT_UNION name { A(116) }
  ;

name
  : TK_IDENTIFIER { A(8) }
  | TK_TYPENAME { A(8) }
  ;

enum_open
  : TK_LBRACE { A(117) }
  ;

enumerators_end
  : enumerators list_end { A(8) }
  ;

enumerators
  : enumerators TK_COMMA enumerator { A(10) }
  | enumerator { A(9) }
  ;

enumerator
  : TK_IDENTIFIER TK_ASSIGN assignment_expression { A(118) }
  | TK_IDENTIFIER { A(118) }
  ;

member_declarations
  : member_declarations member_declaration { A(10) }
  | member_declaration { A(9) }
  ;

member_declaration
  : specifier_qualifiers member_declarators TK_SEMI { A(119) }
  ;

specifier_qualifiers
  : specifier_qualifiers specifier_qualifier { A(10) }
  | specifier_qualifier { A(9) }
  ;

member_declarators
  : member_declarators TK_COMMA member_declarator { A(10) }
  | member_declarator { A(9) }
  ;

member_declarator
  : declarator { A(8) }
  | bit_field_declarator { A(8) }
  ;

bit_field_declarator
  : declarator TK_COLON assignment_expression { A(120) }
  | TK_COLON assignment_expression { A(120) }
  ;

direct_declarator
  : direct_declarator array_suffix { A(121) }
  | direct_declarator function_suffix { A(121) }
  | TK_LPAREN declarator TK_RPAREN { A(123) }
  | TK_IDENTIFIER { A(124) }
  ;

array_suffix
  : index { A(125) }
  | TK_LBRACKET TK_RBRACKET { A(125) }
  ;

function_suffix
  : identifier_list_suffix { A(8) }
  | parameter_list_suffix { A(8) }
  ;

identifier_list_suffix
  : TK_LPAREN identifier_list TK_RPAREN { A(126) }
  | TK_LPAREN TK_RPAREN { A(126) }
  ;

parameter_list_suffix
  : TK_LPAREN parameter_list TK_COMMA TK_ELLIPSIS TK_RPAREN { A(127) }
  | TK_LPAREN parameter_list TK_RPAREN { A(127) }
  ;

identifier_list
  : identifier_list TK_COMMA TK_IDENTIFIER { A(128) }
  | TK_IDENTIFIER { A(128) }
  ;

parameter_list
  : parameter_list TK_COMMA parameter_declaration { A(10) }
  | parameter_declaration { A(9) }
  ;

parameter_declaration
  : declaration_specifiers parameter_declarator { A(129) }
  | declaration_specifiers { A(129) }
  ;

parameter_declarator
  : declarator { A(8) }
  | abstract_declarator { A(8) }
  ;

abstract_declarator
  : TK_STAR qualifiers abstract_declarator { A(94) }
  | TK_STAR abstract_declarator { A(94) }
  | TK_STAR qualifiers { A(94) }
  | TK_STAR { A(94) }
  | direct_abstract_declarator { A(8) }
  ;

direct_abstract_declarator
  : TK_LPAREN abstract_declarator TK_RPAREN { A(123) }
  | direct_abstract_declarator TK_LPAREN TK_RPAREN { A(122) }
  | TK_LPAREN TK_RPAREN { A(122) }
  | direct_abstract_declarator parameter_list_suffix { A(121) }
  | parameter_list_suffix { A(130) }
  | direct_abstract_declarator array_suffix { A(121) }
  | array_suffix { A(130) }
  ;

type_name
  : specifier_qualifiers abstract_declarator { A(131) }
  | specifier_qualifiers { A(131) }
  ;

specifier_qualifier
  : type_specifier { A(8) }
  | TK_QUALIFIER { A(108) }
  ;

network_variable_kind
  : network_direction TK_CHANGEABLE_TYPE { A(140) }
  | network_direction { A(8) }
  ;

network_direction
  : TK_NETWORK TK_DIRECTION TK_POLLED { A(141) }
  | TK_NETWORK TK_DIRECTION TK_SYNC { A(142) }
  | TK_NETWORK TK_DIRECTION { A(143) }
  ;

bind_attributes
  : bind_attributes bind_attribute { A(10) }
  | bind_attributes TK_COMMA bind_attribute { A(10) }
  | bind_attribute { A(9) }
  ;

bind_attribute
  : TK_AUTH TK_LPAREN config_choice TK_RPAREN { A(144) }
  | TK_AUTH { A(144) }
  | TK_BIND { A(145) }
  | TK_EXPAND_ARRAY_INFO { A(146) }
  | TK_OFFLINE { A(147) }
  | TK_PRIORITY TK_LPAREN config_choice TK_RPAREN { A(148) }
  | TK_PRIORITY { A(148) }
  | TK_RATE TK_LPAREN expression TK_RPAREN { A(149) }
  | TK_SERVICE TK_LPAREN config_choice TK_RPAREN { A(150) }
  | TK_SERVICE { A(150) }
  ;

config_choice
  : TK_CONFIG { A(151) }
  | TK_NONCONFIG { A(151) }
  ;

config_property_info
  : config_property_keyword TK_CP_INFO TK_LPAREN cp_info_attributes cp_info_end { A(155) }
  | config_property_keyword { A(8) }
  ;

config_property_keyword
  : TK_CP_KEYWORD { A(156) }
  | TK_CP_FAMILY { A(157) }
  ;

cp_info_attributes
  : cp_info_attributes cp_info_attribute { A(10) }
  | cp_info_attributes TK_COMMA cp_info_attribute { A(10) }
  | cp_info_attribute { A(9) }
  ;

cp_info_attribute
  : TK_CP_FLAG { A(158) }
  | TK_OFFLINE { A(159) }
  ;

lock_statement
  : TK_LOCK compound_statement { A(165) }
  ;

block_open
  : TK_LBRACE { A(166) }
  ;

statements
  : statements statement { A(10) }
  | statement { A(9) }
  ;

block_close
  : TK_RBRACE { A(0) }
  ;

statement
  : closed_statement { A(8) }
  | open_statement { A(8) }
  ;

closed_statement
  : compound_statement { A(8) }
  | label TK_COLON closed_statement { A(167) }
  | TK_BREAK TK_SEMI { A(168) }
  | TK_CONTINUE TK_SEMI { A(169) }
  | TK_DO statement while_head TK_SEMI { A(170) }
  | for_head closed_statement { A(171) }
  | TK_GOTO name TK_SEMI { A(172) }
  | if_else_head closed_statement { A(173) }
  | TK_RETURN TK_SEMI { A(174) }
  | TK_RETURN expression TK_SEMI { A(174) }
  | switch_head closed_statement { A(175) }
  | while_head closed_statement { A(176) }
  | TK_SEMI { A(177) }
  | expression TK_SEMI { A(178) }
  | lock_statement { A(8) }
  ;

open_statement
  : label TK_COLON open_statement { A(167) }
  | for_head open_statement { A(171) }
  | if_else_head open_statement { A(173) }
  | if_head statement { A(179) }
  | switch_head open_statement { A(175) }
  | while_head open_statement { A(176) }
  ;

label
  : name { A(180) }
  | TK_CASE expression { A(181) }
  | TK_DEFAULT { A(182) }
  ;

while_head
  : TK_WHILE parenthesized_expression { A(183) }
  ;

for_head
  : TK_FOR TK_LPAREN for_init for_test for_step { A(184) }
  ;

if_else_head
  : if_head closed_statement TK_ELSE { A(185) }
  ;

switch_head
  : TK_SWITCH parenthesized_expression { A(186) }
  ;

if_head
  : TK_IF parenthesized_expression { A(164) }
  ;

for_init
  : expression TK_SEMI { A(8) }
  | TK_SEMI { A(0) }
  ;

for_test
  : expression TK_SEMI { A(8) }
  | TK_SEMI { A(0) }
  ;

for_step
  : expression TK_RPAREN { A(8) }
  | TK_RPAREN { A(0) }
  ;

assignment_operator
  : TK_ASSIGN { A(196) }
  | TK_ASSIGN_OP { A(196) }
  ;

logical_or_expression
  : logical_or_expression TK_OROR logical_and_expression { A(197) }
  | logical_and_expression { A(8) }
  ;

logical_and_expression
  : logical_and_expression TK_ANDAND inclusive_or_expression { A(198) }
  | inclusive_or_expression { A(8) }
  ;

inclusive_or_expression
  : inclusive_or_expression TK_OR exclusive_or_expression { A(199) }
  | exclusive_or_expression { A(8) }
  ;

exclusive_or_expression
  : exclusive_or_expression TK_XOR and_expression { A(200) }
  | and_expression { A(8) }
  ;

and_expression
  : and_expression TK_AND equality_expression { A(201) }
  | equality_expression { A(8) }
  ;

equality_expression
  : equality_expression TK_EQUALITY_OP relational_expression { A(202) }
  | relational_expression { A(8) }
  ;

relational_expression
  : relational_expression TK_RELATIONAL_OP io_change_expression { A(203) }
  | io_change_expression { A(8) }
  ;

io_change_expression
  : io_changes TK_RANGE shift_expression { A(204) }
  | shift_expression { A(8) }
  ;

shift_expression
  : shift_expression TK_SHIFT_OP additive_expression { A(205) }
  | additive_expression { A(8) }
  ;

additive_expression
  : additive_expression additive_operator multiplicative_expression { A(206) }
  | multiplicative_expression { A(8) }
  ;

additive_operator
  : TK_PLUS { A(207) }
  | TK_MINUS { A(207) }
  ;

multiplicative_expression
  : multiplicative_expression multiplicative_operator cast_expression { A(208) }
  | cast_expression { A(8) }
  ;

multiplicative_operator
  : TK_STAR { A(209) }
  | TK_SLASH { A(209) }
  | TK_PERCENT { A(209) }
  ;

cast_expression
  : TK_LPAREN type_name TK_RPAREN cast_expression { A(210) }
  | unary_expression { A(8) }
  ;

unary_expression
  : unary_operator cast_expression { A(211) }
  | TK_PLUS cast_expression { A(212) }
  | TK_SIZEOF unary_expression { A(213) }
  | TK_SIZEOF TK_LPAREN type_name TK_RPAREN { A(214) }
  | event { A(215) }
  | postfix_expression { A(8) }
  ;

unary_operator
  : TK_STAR { A(216) }
  | TK_MINUS { A(216) }
  | TK_NOT { A(216) }
  | TK_TILDE { A(216) }
  | TK_AND { A(216) }
  | TK_INC_DEC { A(216) }
  ;

postfix_expression
  : postfix_expression call_arguments { A(217) }
  | postfix_expression index { A(218) }
  | postfix_expression TK_ARROW name { A(219) }
  | postfix_expression TK_DOT name { A(220) }
  | postfix_expression TK_INC_DEC { A(221) }
  | primary_expression { A(8) }
  ;

call_arguments
  : TK_LPAREN argument_list TK_RPAREN { A(222) }
  | TK_LPAREN TK_RPAREN { A(222) }
  ;

primary_expression
  : TK_IDENTIFIER { A(223) }
  | TK_CONSTANT { A(8) }
  | string_literal { A(224) }
  | parenthesized_expression { A(8) }
  | TK_MESSAGE_OBJECT TK_DOT TK_IDENTIFIER { A(225) }
  | TK_MESSAGE_OBJECT TK_DOT TK_AUTH { A(225) }
  | TK_INDEX_FUNCTION { A(226) }
  | TK_BUILTIN_FUNCTION call_arguments { A(227) }
  | TK_IO_SET_CLOCK TK_LPAREN argument_list TK_RPAREN { A(228) }
  | TK_IO_SET_CLOCK TK_LPAREN argument_list TK_COMMA TK_CLOCKEDGE TK_LPAREN clock_edge TK_RPAREN TK_RPAREN { A(228) }
  | TK_IO_SET_CLOCK TK_LPAREN argument_list TK_COMMA TK_CLOCKEDGE TK_LPAREN clock_edge TK_RPAREN TK_COMMA TK_INVERT TK_RPAREN { A(228) }
  | TK_SLEEP TK_LPAREN assignment_expression TK_RPAREN { A(229) }
  | TK_SLEEP TK_LPAREN assignment_expression TK_COMMA TK_IDENTIFIER TK_RPAREN { A(229) }
  | TK_SLEEP TK_LPAREN assignment_expression TK_COMMA TK_PIN TK_RPAREN { A(229) }
  | scope_prefix TK_GLOBAL_INDEX { A(230) }
  | scope_prefix TK_DIRECTOR call_arguments { A(231) }
  | scope_prefix TK_IDENTIFIER { A(232) }
  | scope_prefix TK_NV_LEN { A(233) }
  ;

argument_list
  : argument_list TK_COMMA assignment_expression { A(10) }
  | assignment_expression { A(9) }
  ;

scope_prefix
  : postfix_expression TK_SCOPE { A(234) }
  | TK_SCOPE { A(235) }
  ;

%%
