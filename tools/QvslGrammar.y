/* Grammar of the effect-library shading language.
 *
 * The rules below are numbered 0 to 292 in the order they appear (the
 * number of every rule is in the comment on its line); the engine in
 * Libraries/Effects/Source/Parser runs the action of a rule by that number.
 * The terminal codes are the token codes the scanner sends (0 is the end of
 * the input). Only the automaton is taken from this file: the tables are
 * produced by tools/GenerateQvslTables.py, which runs bison on it and writes
 * Libraries/Effects/Source/Parser/QvslGrammarTables.cpp.
 *
 * The one conflict, the dangling "else", is resolved by shifting: an "else"
 * belongs to the nearest "if" that has none.
 */

%expect 1
%define lr.type lalr
%start program

%token LEFT_BRACKET 1 "["
%token RIGHT_BRACKET 2 "]"
%token LEFT_BRACE 3 "{"
%token RIGHT_BRACE 4 "}"
%token INTERFACE 5 "interface"
%token IDENTIFIER 6 "identifier"
%token CLASS 7 "class"
%token COLON 8 ":"
%token SEMICOLON 9 ";"
%token COORD 10 "coord"
%token NORMAL 11 "normal"
%token TANGENT 12 "tangent"
%token OUTPUT 13 "output"
%token OUT 14 "out"
%token FLOAT 15 "float"
%token VEC2 16 "vec2"
%token VEC3 17 "vec3"
%token VEC4 18 "vec4"
%token INTCONSTANT 19 "int constant"
%token STATIC 20 "static"
%token CONST 21 "const"
%token EQUAL 22 "="
%token DASH 23 "-"
%token FLOATCONSTANT 24 "float constant"
%token BOOLCONSTANT 25 "bool constant"
%token RIGHT_PAREN 26 ")"
%token COMMA 27 ","
%token LEFT_PAREN 28 "("
%token BOOL 29 "bool"
%token INT 30 "int"
%token IVEC2 31 "ivec2"
%token IVEC3 32 "ivec3"
%token IVEC4 33 "ivec4"
%token MAT2 34 "mat2"
%token MAT3 35 "mat3"
%token MAT4 36 "mat4"
%token INPUT 37 "input"
%token VOID 38 "void"
%token IN 39 "in"
%token INOUT 40 "inout"
%token IF 41 "if"
%token WHILE 42 "while"
%token DO 43 "do"
%token FOR 44 "for"
%token CONTINUE 45 "continue"
%token BREAK 46 "break"
%token RETURN 47 "return"
%token ELSE 48 "else"
%token DOT 49 "."
%token INC_OP 50 "++"
%token DEC_OP 51 "--"
%token BVEC2 52 "bvec2"
%token BVEC3 53 "bvec3"
%token BVEC4 54 "bvec4"
%token PLUS 55 "+"
%token BANG 56 "!"
%token TILDE 57 "~"
%token STAR 58 "*"
%token SLASH 59 "/"
%token PERCENT 60 "%"
%token LEFT_OP 61 "<<"
%token RIGHT_OP 62 ">>"
%token LEFT_ANGLE 63 "<"
%token RIGHT_ANGLE 64 ">"
%token LE_OP 65 "<="
%token GE_OP 66 ">="
%token EQ_OP 67 "=="
%token NE_OP 68 "!="
%token AMPERSAND 69 "&"
%token CARET 70 "^"
%token VERTICAL_BAR 71 "|"
%token AND_OP 72 "&&"
%token XOR_OP 73 "^^"
%token OR_OP 74 "||"
%token QUESTION 75 "?"
%token MUL_ASSIGN 76 "*="
%token DIV_ASSIGN 77 "/="
%token MOD_ASSIGN 78 "%="
%token ADD_ASSIGN 79 "+="
%token SUB_ASSIGN 80 "-="
%token LEFT_ASSIGN 81 "<<="
%token RIGHT_ASSIGN 82 ">>="
%token AND_ASSIGN 83 "&="
%token XOR_ASSIGN 84 "^="
%token OR_ASSIGN 85 "|="
%token SAMPLER2D 86 "sampler2D"
%token SAMPLER3D 87 "sampler3D"
%token SAMPLERCUBE 88 "samplerCube"
%token PRIMITIVE 89 "primitive"
%token RESERVED 90 "RESERVED"
%token STRUCT 91 "struct"

%%

/* Top level */
program: item_list                                                   /* 0 */
  ;
item_list: item_list item                                            /* 1 */
  | %empty                                                           /* 2 */
  ;
item: function_definition                                            /* 3 */
  | interface_definition                                             /* 4 */
  | class_definition                                                 /* 5 */
  | "[" statement "]"                                                /* 6 */
  | "{" expression "}"                                               /* 7 */
  ;

/* Interfaces */
interface_definition: interface_body "}"                             /* 8 */
  ;
interface_head: "interface" "identifier"                             /* 9 */
  ;
interface_body: interface_head "{"                                   /* 10 */
  | interface_body interface_method                                  /* 11 */
  ;

/* Classes */
class_definition: class_body "}"                                     /* 12 */
  ;
class_head: "class" "identifier" ":" "identifier" "{"                /* 13 */
  | "class" "identifier" "{"                                         /* 14 */
  ;
class_body: class_head                                               /* 15 */
  | class_body coord_kind coord_type "identifier" ";"                /* 16 */
  ;
coord_kind: "coord"                                                  /* 17 */
  | "normal"                                                         /* 18 */
  | "tangent"                                                        /* 19 */
  ;
class_body: class_body output_keyword output_type "identifier" ";"   /* 20 */
  | class_body member_variable                                       /* 21 */
  | class_body input_member                                          /* 22 */
  | class_body method_definition                                     /* 23 */
  ;
output_keyword: "output"                                             /* 24 */
  | "out"                                                            /* 25 */
  ;
coord_type: coord_type_specifier                                     /* 26 */
  ;
coord_type_specifier: "float"                                        /* 27 */
  | "vec2"                                                           /* 28 */
  | "vec3"                                                           /* 29 */
  | "vec4"                                                           /* 30 */
  ;
output_type: output_type_specifier                                   /* 31 */
  ;
output_type_specifier: "vec3"                                        /* 32 */
  | "vec4"                                                           /* 33 */
  ;

/* Member variables */
member_variable: member_variable_head "[" "int constant" "]" member_initializer  /* 34 */
  | member_variable_head "[" "]" member_initializer                  /* 35 */
  | member_variable_head member_initializer                          /* 36 */
  ;
member_variable_head: "static" type "identifier"                     /* 37 */
  | type "identifier"                                                /* 38 */
  | "static" "const" type "identifier"                               /* 39 */
  | "const" type "identifier"                                        /* 40 */
  ;
member_initializer: "=" member_constant ";"                          /* 41 */
  | ";"                                                              /* 42 */
  ;
member_constant: "-" "int constant"                                  /* 43 */
  | "int constant"                                                   /* 44 */
  | "-" "float constant"                                             /* 45 */
  | "float constant"                                                 /* 46 */
  | "bool constant"                                                  /* 47 */
  | member_constructor                                               /* 48 */
  ;
member_constructor: member_constructor_with_arguments ")"            /* 49 */
  | member_constructor_without_arguments ")"                         /* 50 */
  ;
member_constructor_without_arguments: member_constructor_head        /* 51 */
  ;
member_constructor_with_arguments: member_constructor_head assignment_expression  /* 52 */
  | member_constructor_with_arguments "," assignment_expression      /* 53 */
  ;
member_constructor_head: member_constructor_type "("                 /* 54 */
  | member_constructor_type "[" array_size "]" "("                   /* 55 */
  ;
member_constructor_type: member_constructor_type_specifier           /* 56 */
  | "identifier"                                                     /* 57 */
  ;
member_constructor_type_specifier: "bool"                            /* 58 */
  | "int"                                                            /* 59 */
  | "ivec2"                                                          /* 60 */
  | "ivec3"                                                          /* 61 */
  | "ivec4"                                                          /* 62 */
  | "float"                                                          /* 63 */
  | "vec2"                                                           /* 64 */
  | "vec3"                                                           /* 65 */
  | "vec4"                                                           /* 66 */
  | "mat2"                                                           /* 67 */
  | "mat3"                                                           /* 68 */
  | "mat4"                                                           /* 69 */
  ;

/* Input members */
input_member: "input" input_type "identifier" "[" array_size "]" input_initializer  /* 70 */
  | "input" input_type "identifier" input_initializer                /* 71 */
  | "static" "input" input_type "identifier" "[" array_size "]" input_initializer  /* 72 */
  | "static" "input" input_type "identifier" input_initializer       /* 73 */
  ;
input_type: type                                                     /* 74 */
  | "identifier"                                                     /* 75 */
  ;
input_initializer: "=" input_constant ";"                            /* 76 */
  | ";"                                                              /* 77 */
  ;
input_constant: "-" "int constant"                                   /* 78 */
  | "int constant"                                                   /* 79 */
  | "-" "float constant"                                             /* 80 */
  | "float constant"                                                 /* 81 */
  | "bool constant"                                                  /* 82 */
  | input_constructor                                                /* 83 */
  ;
input_constructor: input_constructor_with_arguments ")"              /* 84 */
  | input_constructor_without_arguments ")"                          /* 85 */
  ;
input_constructor_without_arguments: input_constructor_head          /* 86 */
  ;
input_constructor_with_arguments: input_constructor_head assignment_expression  /* 87 */
  | input_constructor_with_arguments "," assignment_expression        /* 88 */
  ;
input_constructor_head: input_constructor_type "("                   /* 89 */
  | input_constructor_type "[" array_size "]" "("                    /* 90 */
  ;
input_constructor_type: input_constructor_type_specifier             /* 91 */
  | "identifier"                                                     /* 92 */
  ;
input_constructor_type_specifier: "bool"                             /* 93 */
  | "int"                                                            /* 94 */
  | "ivec2"                                                          /* 95 */
  | "ivec3"                                                          /* 96 */
  | "ivec4"                                                          /* 97 */
  | "float"                                                          /* 98 */
  | "vec2"                                                           /* 99 */
  | "vec3"                                                           /* 100 */
  | "vec4"                                                           /* 101 */
  | "mat2"                                                           /* 102 */
  | "mat3"                                                           /* 103 */
  | "mat4"                                                           /* 104 */
  ;

/* Functions and methods */
method_definition: type function_prototype compound_statement        /* 105 */
  | void_type function_prototype compound_statement                  /* 106 */
  | "static" type function_prototype compound_statement              /* 107 */
  | "static" void_type function_prototype compound_statement         /* 108 */
  ;
interface_method: type function_prototype ";"                        /* 109 */
  | void_type function_prototype ";"                                 /* 110 */
  ;
function_definition: type function_prototype compound_statement      /* 111 */
  | void_type function_prototype compound_statement                  /* 112 */
  ;
function_prototype: function_header ")"                              /* 113 */
  | function_header "void" ")"                                       /* 114 */
  | function_header_with_parameters ")"                              /* 115 */
  ;
function_header: "identifier" "("                                    /* 116 */
  ;
function_header_with_parameters: function_header parameter_declaration  /* 117 */
  | function_header_with_parameters "," parameter_declaration        /* 118 */
  ;
parameter_declaration: parameter_qualifier type "identifier" "[" "int constant" "]"  /* 119 */
  | parameter_qualifier type "identifier"                            /* 120 */
  ;
parameter_qualifier: %empty                                          /* 121 */
  | "in"                                                             /* 122 */
  | "out"                                                            /* 123 */
  | "inout"                                                          /* 124 */
  ;

/* Statements */
declaration_statement: "identifier" "identifier" "[" array_size "]" declaration_initializer  /* 125 */
  | "identifier" "identifier" declaration_initializer                /* 126 */
  | type "identifier" "[" array_size "]" declaration_initializer     /* 127 */
  | type "identifier" declaration_initializer                        /* 128 */
  ;
declaration_initializer: "=" initializer ";"                         /* 129 */
  | ";"                                                              /* 130 */
  ;
array_size: "int constant"                                           /* 131 */
  | %empty                                                           /* 132 */
  ;
initializer: assignment_expression                                   /* 133 */
  ;
statement: compound_statement                                        /* 134 */
  | simple_statement                                                 /* 135 */
  ;
simple_statement: declaration_statement                              /* 136 */
  | expression_statement                                             /* 137 */
  | selection_statement                                              /* 138 */
  | iteration_statement                                              /* 139 */
  | jump_statement                                                   /* 140 */
  ;
expression_statement: ";"                                            /* 141 */
  | expression ";"                                                   /* 142 */
  ;
selection_statement: "if" "(" expression ")" selection_rest          /* 143 */
  ;
condition: expression                                                /* 144 */
  | type "identifier" "=" initializer                                /* 145 */
  ;
iteration_statement: "while" "(" condition ")" statement             /* 146 */
  | "do" statement "while" "(" expression ")" ";"                    /* 147 */
  | "for" "(" for_init_statement for_rest ")" statement              /* 148 */
  ;
for_init_statement: expression_statement                             /* 149 */
  | declaration_statement                                            /* 150 */
  ;
condition_opt: condition                                             /* 151 */
  | %empty                                                           /* 152 */
  ;
for_rest: condition_opt ";"                                          /* 153 */
  | condition_opt ";" expression                                     /* 154 */
  ;
jump_statement: "continue" ";"                                       /* 155 */
  | "break" ";"                                                      /* 156 */
  | "return" ";"                                                     /* 157 */
  | "return" expression ";"                                          /* 158 */
  ;
selection_rest: statement                                            /* 159 */
  | statement "else" statement                                       /* 160 */
  ;
compound_statement: "{" statement_list "}"                           /* 161 */
  ;
statement_list: statement_list statement                             /* 162 */
  | %empty                                                           /* 163 */
  ;

/* Expressions */
expression: assignment_expression                                    /* 164 */
  | expression "," assignment_expression                             /* 165 */
  ;
constant: "int constant"                                             /* 166 */
  | "float constant"                                                 /* 167 */
  | "bool constant"                                                  /* 168 */
  ;
primary_expression: "identifier"                                     /* 169 */
  | constant                                                         /* 170 */
  | "(" expression ")"                                               /* 171 */
  ;
postfix_expression: primary_expression                               /* 172 */
  | postfix_expression "[" index_expression "]"                      /* 173 */
  | function_call                                                    /* 174 */
  | postfix_expression "." "identifier"                              /* 175 */
  | postfix_expression "." function_call                             /* 176 */
  | postfix_expression "++"                                          /* 177 */
  | postfix_expression "--"                                          /* 178 */
  ;
index_expression: expression                                         /* 179 */
  ;
function_call: function_call_generic                                 /* 180 */
  ;
function_call_generic: function_call_header_with_arguments ")"      /* 181 */
  | function_call_header_without_arguments ")"                       /* 182 */
  ;
function_call_header_without_arguments: function_call_header "void"  /* 183 */
  | function_call_header                                             /* 184 */
  ;
function_call_header_with_arguments: function_call_header assignment_expression  /* 185 */
  | function_call_header_with_arguments "," assignment_expression    /* 186 */
  ;
function_call_header: constructor_header                             /* 187 */
  | "identifier" "("                                                 /* 188 */
  ;
constructor_header: "bool" "("                                       /* 189 */
  | "bvec2" "("                                                      /* 190 */
  | "bvec3" "("                                                      /* 191 */
  | "bvec4" "("                                                      /* 192 */
  | "int" "("                                                        /* 193 */
  | "ivec2" "("                                                      /* 194 */
  | "ivec3" "("                                                      /* 195 */
  | "ivec4" "("                                                      /* 196 */
  | "float" "("                                                      /* 197 */
  | "vec2" "("                                                       /* 198 */
  | "vec3" "("                                                       /* 199 */
  | "vec4" "("                                                       /* 200 */
  | "mat2" "("                                                       /* 201 */
  | "mat3" "("                                                       /* 202 */
  | "mat4" "("                                                       /* 203 */
  ;
unary_expression: postfix_expression                                 /* 204 */
  | unary_operator unary_expression                                  /* 205 */
  ;
unary_operator: "++"                                                 /* 206 */
  | "--"                                                             /* 207 */
  | "+"                                                              /* 208 */
  | "-"                                                              /* 209 */
  | "!"                                                              /* 210 */
  | "~"                                                              /* 211 */
  ;
multiplicative_expression: unary_expression                          /* 212 */
  | multiplicative_expression multiplicative_operator unary_expression  /* 213 */
  ;
multiplicative_operator: "*"                                         /* 214 */
  | "/"                                                              /* 215 */
  | "%"                                                              /* 216 */
  ;
additive_expression: multiplicative_expression                       /* 217 */
  | additive_expression additive_operator multiplicative_expression  /* 218 */
  ;
additive_operator: "+"                                               /* 219 */
  | "-"                                                              /* 220 */
  ;
shift_expression: additive_expression                                /* 221 */
  | shift_expression shift_operator additive_expression              /* 222 */
  ;
shift_operator: "<<"                                                 /* 223 */
  | ">>"                                                             /* 224 */
  ;
relational_expression: shift_expression                              /* 225 */
  | relational_expression relational_operator shift_expression       /* 226 */
  ;
relational_operator: "<"                                             /* 227 */
  | ">"                                                              /* 228 */
  | "<="                                                             /* 229 */
  | ">="                                                             /* 230 */
  ;
equality_expression: relational_expression                           /* 231 */
  | equality_expression equality_operator relational_expression      /* 232 */
  ;
equality_operator: "=="                                              /* 233 */
  | "!="                                                             /* 234 */
  ;
and_expression: equality_expression                                  /* 235 */
  | and_expression "&" equality_expression                           /* 236 */
  ;
exclusive_or_expression: and_expression                              /* 237 */
  | exclusive_or_expression "^" and_expression                       /* 238 */
  ;
inclusive_or_expression: exclusive_or_expression                     /* 239 */
  | inclusive_or_expression "|" exclusive_or_expression              /* 240 */
  ;
logical_and_expression: inclusive_or_expression                      /* 241 */
  | logical_and_expression "&&" inclusive_or_expression              /* 242 */
  ;
logical_xor_expression: logical_and_expression                       /* 243 */
  | logical_xor_expression "^^" logical_and_expression               /* 244 */
  ;
logical_or_expression: logical_xor_expression                        /* 245 */
  | logical_or_expression "||" logical_xor_expression                /* 246 */
  ;
conditional_expression: logical_or_expression                        /* 247 */
  | logical_or_expression "?" expression ":" assignment_expression   /* 248 */
  ;
assignment_expression: conditional_expression                        /* 249 */
  | unary_expression assignment_operator assignment_expression       /* 250 */
  ;
assignment_operator: "="                                             /* 251 */
  | "*="                                                             /* 252 */
  | "/="                                                             /* 253 */
  | "%="                                                             /* 254 */
  | "+="                                                             /* 255 */
  | "-="                                                             /* 256 */
  | "<<="                                                            /* 257 */
  | ">>="                                                            /* 258 */
  | "&="                                                             /* 259 */
  | "^="                                                             /* 260 */
  | "|="                                                             /* 261 */
  ;

/* Types */
type: type_specifier                                                 /* 262 */
  ;
type_specifier: scalar_type_specifier                                /* 263 */
  | float_vector_type_specifier                                      /* 264 */
  | bool_vector_type_specifier                                       /* 265 */
  | int_vector_type_specifier                                        /* 266 */
  | matrix_type_specifier                                            /* 267 */
  | primitive_type_specifier                                         /* 268 */
  | sampler_type_specifier                                           /* 269 */
  ;
void_type: void_type_specifier                                       /* 270 */
  ;
void_type_specifier: "void"                                          /* 271 */
  ;
scalar_type_specifier: "float"                                       /* 272 */
  | "int"                                                            /* 273 */
  | "bool"                                                           /* 274 */
  ;
float_vector_type_specifier: "vec2"                                  /* 275 */
  | "vec3"                                                           /* 276 */
  | "vec4"                                                           /* 277 */
  ;
bool_vector_type_specifier: "bvec2"                                  /* 278 */
  | "bvec3"                                                          /* 279 */
  | "bvec4"                                                          /* 280 */
  ;
int_vector_type_specifier: "ivec2"                                   /* 281 */
  | "ivec3"                                                          /* 282 */
  | "ivec4"                                                          /* 283 */
  ;
matrix_type_specifier: "mat2"                                        /* 284 */
  | "mat3"                                                           /* 285 */
  | "mat4"                                                           /* 286 */
  ;
sampler_type_specifier: "sampler2D"                                  /* 287 */
  | "sampler3D"                                                      /* 288 */
  | "samplerCube"                                                    /* 289 */
  ;
primitive_type_specifier: "primitive"                                /* 290 */
  ;

/* Two rules that nothing reaches: the only places of the terminals
   "RESERVED" and "struct", which therefore always meet a syntax error. */
reserved_word: "RESERVED"                                            /* 291 */
  ;
struct_word: "struct"                                                /* 292 */
  ;
