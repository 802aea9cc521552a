/* The grammar of ViruDaza input. Only the productions live here: bison
   builds the LALR(1) automaton from them at build time and a small
   generator turns its tables into the per-state tables the parse driver
   reads. The semantic actions are dispatched by rule number in
   actions.cpp, so the rules below must keep their order: every rule's
   number is fixed by its position (rule 0 is the accepting rule bison adds).
   Mid-rule work is written as explicit empty nonterminals (the ...Enter and
   ...Scope symbols) so that their rules take their places in that order. */

%define parse.error verbose
%token-table
%expect 145
/* The two states that the '-' resolution below leaves unreachable stay in
   the tables, so that their numbering is the automaton's own. */
%define lr.keep-unreachable-state true

%token END_OF_INPUT 0 "end of input"
%token K_ACCEPTS 3 "\\accepts"
%token K_ADDLYRICS 4 "\\addlyrics"
%token K_ALIAS 5 "\\alias"
%token K_ALTERNATIVE 6 "\\alternative"
%token K_BOOK 7 "\\book"
%token K_BOOKPART 8 "\\bookpart"
%token K_CHANGE 9 "\\change"
%token K_CHORDMODE 10 "\\chordmode"
%token K_CHORDS 11 "\\chords"
%token K_CONSISTS 12 "\\consists"
%token K_CONTEXT 13 "\\context"
%token K_DEFAULT 14 "\\default"
%token K_DEFAULTCHILD 15 "\\defaultchild"
%token K_DENIES 16 "\\denies"
%token K_DESCRIPTION 17 "\\description"
%token K_DRUMMODE 18 "\\drummode"
%token K_DRUMS 19 "\\drums"
%token K_ETC 20 "\\etc"
%token K_FIGUREMODE 21 "\\figuremode"
%token K_FIGURES 22 "\\figures"
%token K_HEADER 23 "\\header"
%token K_VERSION_ERROR 24 "\\version-error"
%token K_LAYOUT 25 "\\layout"
%token K_LYRICMODE 26 "\\lyricmode"
%token K_LYRICS 27 "\\lyrics"
%token K_LYRICSTO 28 "\\lyricsto"
%token K_MARKUP 29 "\\markup"
%token K_MARKUPLIST 30 "\\markuplist"
%token K_MIDI 31 "\\midi"
%token K_NAME 32 "\\name"
%token K_NOTEMODE 33 "\\notemode"
%token K_OVERRIDE 34 "\\override"
%token K_PAPER 35 "\\paper"
%token K_REMOVE 36 "\\remove"
%token K_REPEAT 37 "\\repeat"
%token K_REST 38 "\\rest"
%token K_REVERT 39 "\\revert"
%token K_SCORE 40 "\\score"
%token K_SCORELINES 41 "\\score-lines"
%token K_SEQUENTIAL 42 "\\sequential"
%token K_SET 43 "\\set"
%token K_SIMULTANEOUS 44 "\\simultaneous"
%token K_TEMPO 45 "\\tempo"
%token K_TYPE 46 "\\type"
%token K_UNSET 47 "\\unset"
%token K_WITH 48 "\\with"
%token K_NEW 49 "\\new"
%token CHORD_BASS 50 "/+"
%token CHORD_CARET 51 "^"
%token CHORD_COLON 52 ":"
%token CHORD_MINUS 53 "-"
%token CHORD_SLASH 54 "/"
%token ANGLE_OPEN 55 "<"
%token ANGLE_CLOSE 56 ">"
%token DOUBLE_ANGLE_OPEN 57 "<<"
%token DOUBLE_ANGLE_CLOSE 58 ">>"
%token E_BACKSLASH 59 "\\\\"
%token E_EXCLAMATION 60 "\\!"
%token E_PLUS 61 "\\+"
%token EXTENDER 62 "__"
%token FIGURE_CLOSE 63
%token FIGURE_OPEN 64
%token FIGURE_SPACE 65 "_"
%token FIGURE_ALTERATION_EXPR 66
%token HYPHEN 67 "--"
%token MULTI_MEASURE_REST 68
%token E_UNSIGNED 69
%token UNSIGNED 70
%token EXPECT_MARKUP 71 "markup?"
%token EXPECT_SCM 72 "scheme?"
%token BACKUP 73 "(backed-up?)"
%token REPARSE 74 "(reparsed?)"
%token EXPECT_MARKUP_LIST 75 "markup-list?"
%token EXPECT_OPTIONAL 76 "optional?"
%token EXPECT_NO_MORE_ARGS_OLD 77 "EXPECT_NO_MORE_ARGS;"
%token EMBEDDED_VD 78 "#{"
%token BOOK_IDENTIFIER 79
%token CHORD_MODIFIER 80
%token CHORD_REPETITION 81
%token DRUM_PITCH 82
%token DURATION_ARG 83
%token DURATION_IDENTIFIER 84
%token EVENT_IDENTIFIER 85
%token EVENT_FUNCTION 86
%token FRACTION 87
%token LOOKUP_IDENTIFIER 88
%token LYRIC_ELEMENT 89
%token MARKUP_FUNCTION 90
%token MARKUP_LIST_FUNCTION 91
%token MARKUP_IDENTIFIER 92
%token MARKUPLIST_IDENTIFIER 93
%token MODULE_IDENTIFIER 94
%token MUSIC_FUNCTION 95
%token MUSIC_IDENTIFIER 96
%token NOTENAME_PITCH 97
%token NUMBER_IDENTIFIER 98
%token PITCH_IDENTIFIER 99
%token REAL 100
%token RESTNAME 101
%token SCM_ARG 102
%token SCM_FUNCTION 103
%token SCM_IDENTIFIER 104
%token SCM_TOKEN 105
%token STRING 106
%token SYMBOL_LIST 107
%token TONICNAME_PITCH 108
%token SYMBOL 109
%token C_DOT 110 "'.'"
%token C_MINUS 111 "'-'"
%token C_COLON 112 "':'"
%token C_LBRACE 113 "'{'"
%token C_RBRACE 114 "'}'"
%token C_EQUAL 115 "'='"
%token C_COMMA 116 "','"
%token COMPOSITE 117
%token EXPECT_NO_MORE_ARGS 118
%token C_HAT 119 "'^'"
%token C_UNDERSCORE 120 "'_'"
%token C_QUOTE 121 "'\\''"
%token C_PLUS 122 "'+'"
%token C_BANG 123 "'!'"
%token C_STAR 124 "'*'"
%token C_RBRACKET 125 "']'"
%token C_SLASH 126 "'/'"
%token C_LBRACKET 127 "'['"
%token C_QUESTION 128 "'?'"
%token PREC_BOT 129
%token PREC_TOP 130
%token UNARY_MINUS 131

/* A '-' that can end a script direction before another '-' is reduced
   to the direction; every other conflict is resolved by shifting. */
%left C_MINUS

%start Start

%%

Start: TopLevelList ;
EmbeddedEnter: %empty ;
Start: EMBEDDED_VD EmbeddedEnter EmbeddedContent ;

TopLevelList: %empty
  | TopLevelList TopLevelItem
  | TopLevelList Assignment
  | TopLevelList error
  | TopLevelList K_VERSION_ERROR ;

TopLevelItem: TopHeader
  | BookBlock
  | BookpartBlock
  | BOOK_IDENTIFIER
  | ScoreBlock
  | CompositeMusic
  | FullMarkup
  | MarkupListTop
  | SCM_TOKEN
  | SchemeItem
  | OutputDefBlock ;

LookupPath: LOOKUP_IDENTIFIER
  | LOOKUP_IDENTIFIER C_DOT SymbolListRev
  | MODULE_IDENTIFIER
  | MODULE_IDENTIFIER C_DOT SymbolListRev ;

SchemeToken: SCM_TOKEN
  | SCM_IDENTIFIER ;

SchemeItem: SCM_IDENTIFIER
  | SchemeCall
  | LookupPath ;

SchemeArgValue: SCM_ARG
  | SCM_TOKEN
  | FRACTION
  | PartialMarkup
  | MarkupListTop
  | ContextModification
  | HeaderValue
  | ScoreBlock
  | ContextDefBlock
  | BookBlock
  | BookpartBlock
  | OutputDefBlock
  | LookupPath ;

EmbeddedScheme: SchemeToken
  | SchemeCall
  | LookupPath ;

SchemeArgument: SchemeArgValue
  | SchemeCall
  | MusicAssignable ;

SchemeCall: SCM_FUNCTION FunctionArgs ;

SignedNumber: C_MINUS SignedNumber
  | BareNumber
  | UNSIGNED NUMBER_IDENTIFIER ;

EmbeddedContent: %empty
  | IdentifierValue
  | SignedNumber
  | PostEvent
  | MultipliedDuration PostEvents
  | MusicListItem MusicListItem MusicList
  | error
  | K_VERSION_ERROR EmbeddedContent ;

HeaderBody: %empty
  | HeaderBody Assignment
  | HeaderBody SCM_TOKEN
  | HeaderBody SchemeItem ;

HeaderBlock: K_HEADER C_LBRACE HeaderBody C_RBRACE ;

TopHeaderScope: %empty ;
TopHeader: TopHeaderScope HeaderBlock ;

ValueHeaderScope: %empty ;
HeaderValue: ValueHeaderScope HeaderBlock ;

AssignmentName: STRING
  | SYMBOL ;

Assignment: AssignmentName C_EQUAL AssignmentValue
  | AssignmentName C_DOT PropertyPath C_EQUAL AssignmentValue
  | MarkupWord C_EQUAL AssignmentValue ;

AssignmentValue: IdentifierValue
  | NumberExpression
  | SymbolListPartBare C_DOT PropertyPath
  | SymbolListPartBare C_COMMA PropertyPath
  | PostEventNoFinger PostEvents ;

IdentifierValue: HeaderValue
  | ScoreBlock
  | BookBlock
  | BookpartBlock
  | OutputDefBlock
  | ContextDefBlock
  | MusicAssignable
  | NoteOrChord
  | FRACTION
  | TextValue
  | EmbeddedScheme
  | PartialMarkup
  | MarkupListTop
  | ContextModification
  | PartialFunction K_ETC ;

PartialFunctionCall: MUSIC_FUNCTION PartialArgs
  | EVENT_FUNCTION PartialArgs
  | SCM_FUNCTION PartialArgs
  | MUSIC_FUNCTION EXPECT_SCM FunctionArgListBackupSkip PartialFunction
  | EVENT_FUNCTION EXPECT_SCM FunctionArgListBackupSkip PartialFunction
  | SCM_FUNCTION EXPECT_SCM FunctionArgListBackupSkip PartialFunction
  | MUSIC_FUNCTION EXPECT_OPTIONAL EXPECT_SCM FunctionArgList PartialFunction
  | EVENT_FUNCTION EXPECT_OPTIONAL EXPECT_SCM FunctionArgList PartialFunction
  | SCM_FUNCTION EXPECT_OPTIONAL EXPECT_SCM FunctionArgList PartialFunction ;

PartialFunction: PartialFunctionCall
  | K_OVERRIDE GrobPropertyPath C_EQUAL
  | K_SET ContextPropertyPath C_EQUAL
  | K_OVERRIDE GrobPropertyPath C_EQUAL PartialFunction
  | K_SET ContextPropertyPath C_EQUAL PartialFunction
  | K_REPEAT SimpleString RepeatCount
  | K_REPEAT SimpleString RepeatCount PartialFunction
  | K_REPEAT SimpleString
  | K_REPEAT SimpleString PartialFunction
  | ScriptDirection MarkupKeyword PartialMarkupHead
  | ScriptDirection PartialFunctionCall
  | ScriptDirection ;

ContextDefBlock: K_CONTEXT C_LBRACE ContextDefBody C_RBRACE ;

ContextDefMusic: EmbeddedScheme ;
ContextDefMusicEnter: %empty ;
ContextDefMusic: ContextDefMusicEnter CompositeMusic ;

ContextDefBody: %empty
  | ContextDefBody ContextModItem
  | ContextDefBody ContextModification
  | ContextDefBody ContextDefMusic ;

BookBlock: K_BOOK C_LBRACE BookBody C_RBRACE ;

BookBody: %empty
  | BOOK_IDENTIFIER
  | BookBody BookOutputDef
  | BookBody BookpartBlock
  | BookBody ScoreBlock
  | BookBody CompositeMusic
  | BookBody FullMarkup
  | BookBody MarkupListTop
  | BookBody SCM_TOKEN
  | BookBody SchemeItem ;
BookHeaderScope: %empty ;
BookBody: BookBody BookHeaderScope HeaderBlock
  | BookBody error ;

BookpartBlock: K_BOOKPART C_LBRACE BookpartBody C_RBRACE ;

BookpartBody: %empty
  | BOOK_IDENTIFIER
  | BookpartBody BookOutputDef
  | BookpartBody ScoreBlock
  | BookpartBody CompositeMusic
  | BookpartBody FullMarkup
  | BookpartBody MarkupListTop
  | BookpartBody SCM_TOKEN
  | BookpartBody SchemeItem ;
BookpartHeaderScope: %empty ;
BookpartBody: BookpartBody BookpartHeaderScope HeaderBlock
  | BookpartBody error ;

ScoreBlock: K_SCORE C_LBRACE ScoreBody C_RBRACE ;

ScoreBody: ScoreItems
  | ScoreBody error ;

ScoreItem: EmbeddedScheme
  | PlainMusic
  | OutputDefBlock ;

ScoreItems: %empty
  | ScoreItems ScoreItem ;
ScoreHeaderScope: %empty ;
ScoreItems: ScoreItems ScoreHeaderScope HeaderBlock ;

BookOutputDef: OutputDefBlock ;

OutputDefBlock: OutputDefBody C_RBRACE ;

OutputDefKeyword: K_PAPER
  | K_MIDI
  | K_LAYOUT ;

OutputDefHead: OutputDefKeyword ;

OutputDefMusic: MusicAssignable
  | ContextDefBlock ;

OutputDefBody: OutputDefHead C_LBRACE
  | OutputDefBody Assignment
  | OutputDefBody SchemeItem
  | OutputDefBody SCM_TOKEN ;
OutputDefMusicEnter: %empty ;
OutputDefBody: OutputDefBody OutputDefMusicEnter OutputDefMusic
  | OutputDefBody error ;

TempoEvent: K_TEMPO PlainDuration C_EQUAL TempoRange
  | K_TEMPO TempoText PlainDuration C_EQUAL TempoRange
  | K_TEMPO TempoText ;

MusicList: %empty
  | MusicList MusicListItem
  | MusicList error ;

BracedMusicList: C_LBRACE MusicList C_RBRACE ;

PlainMusic: MusicAssignable
  | LyricEvent
  | SimpleMusicValue ;

SimpleMusicValue: NoteOrChord ;

MusicListItem: PlainMusic
  | PostEvent
  | EmbeddedMusicValue
  | EmbeddedMusicValue BACKUP LyricEvent
  | MultipliedDuration PostEvents ;

EmbeddedMusicValue: EmbeddedScheme ;

MusicAssignable: SimpleMusic
  | CompositeMusic ;

RepeatedMusic: K_REPEAT SimpleString RepeatCount PlainMusic
  | K_REPEAT SimpleString RepeatCount PlainMusic AlternativeMusic ;

AlternativeMusic: K_ALTERNATIVE BasicMusic ;

SequentialMusic: K_SEQUENTIAL BracedMusicList
  | BracedMusicList ;

SimultaneousMusic: K_SIMULTANEOUS BracedMusicList
  | DOUBLE_ANGLE_OPEN MusicList DOUBLE_ANGLE_CLOSE ;

SimpleMusic: EventChord
  | MusicPropertyDef
  | ContextChange ;

WithEnter: %empty ;
ContextModification: K_WITH WithEnter C_LBRACE ContextModBody C_RBRACE
  | K_WITH ContextModArgument ;

ContextModArgument: EmbeddedScheme
  | MUSIC_IDENTIFIER ;

OptionalContextMods: ContextModList ;

ContextModList: %empty
  | ContextModList ContextModification ;

ContextModBody: %empty
  | ContextModBody ContextModItem
  | ContextModBody ContextDefMusic ;

ContextPrefix: K_CONTEXT SymbolValue OptionalContextId OptionalContextMods
  | K_NEW SymbolValue OptionalContextId OptionalContextMods ;

NewLyrics: K_ADDLYRICS OptionalContextMods LyricsMusic
  | NewLyrics K_ADDLYRICS OptionalContextMods LyricsMusic ;

BasicMusic: MusicFunctionCall
  | RepeatedMusic
  | AlternativeMusic
  | GroupedMusicList
  | K_LYRICSTO SimpleString LyricsMusic
  | K_LYRICSTO SymbolValue C_EQUAL SimpleString LyricsMusic ;

PrefixedMusicBody: BasicMusic
  | SimpleMusicValue
  | EventChord ;

PrefixedMusic: ContextPrefix PrefixedMusicBody NewLyrics
  | ContextPrefix PrefixedMusicBody
  | ContextPrefix PrefixedMusic ;

CompositeMusic: BasicMusic
  | PrefixedMusic
  | BasicMusic NewLyrics ;

GroupedMusicList: ModeChangedMusic
  | MUSIC_IDENTIFIER
  | MusicBlock ;

MusicBlock: SequentialMusic
  | SimultaneousMusic ;

SymbolListArg: SYMBOL_LIST
  | SYMBOL_LIST C_DOT SymbolListRev
  | SYMBOL_LIST C_COMMA SymbolListRev ;

SymbolListRev: SymbolListPart
  | SymbolListRev C_DOT SymbolListPart
  | SymbolListRev C_COMMA SymbolListPart ;

SymbolListPart: SymbolListPartBare
  | SchemeToken ;

SymbolListElement: STRING
  | UNSIGNED ;

SymbolListPartBare: SYMBOL
  | SymbolListElement ;

FunctionArgList: FunctionArgListCommon
  | EXPECT_OPTIONAL EXPECT_SCM FunctionArgList PostEventNoFinger
  | EXPECT_OPTIONAL EXPECT_SCM FunctionArgList C_MINUS UNSIGNED
  | EXPECT_OPTIONAL EXPECT_SCM FunctionArgList C_MINUS REAL
  | EXPECT_OPTIONAL EXPECT_SCM FunctionArgList C_MINUS NUMBER_IDENTIFIER
  | EXPECT_OPTIONAL EXPECT_SCM FunctionArgList SchemeArgument
  | EXPECT_OPTIONAL EXPECT_SCM FunctionArgList BareNumber
  | ArgReparseTrigger REPARSE NoteOrChord
  | ArgReparseTrigger REPARSE MultipliedDuration
  | ArgReparseTrigger REPARSE ReparsedRhythm
  | ArgReparseTrigger REPARSE BareNumber
  | ArgReparseTrigger REPARSE SCM_ARG
  | ArgReparseTrigger REPARSE LyricEvent
  | ArgReparseTrigger REPARSE SymbolListArg ;

ReparsedRhythm: DURATION_ARG Dots DurationMultipliers PostEvents ;

ArgReparseTrigger: EXPECT_OPTIONAL EXPECT_SCM FunctionArgList SCM_IDENTIFIER
  | EXPECT_OPTIONAL EXPECT_SCM FunctionArgList PlainPitch
  | EXPECT_OPTIONAL EXPECT_SCM FunctionArgList StenoTonicPitch
  | EXPECT_OPTIONAL EXPECT_SCM FunctionArgList STRING
  | EXPECT_OPTIONAL EXPECT_SCM FunctionArgList SYMBOL
  | EXPECT_OPTIONAL EXPECT_SCM FunctionArgList FullMarkup
  | EXPECT_OPTIONAL EXPECT_SCM FunctionArgList UNSIGNED
  | EXPECT_OPTIONAL EXPECT_SCM FunctionArgList DURATION_IDENTIFIER ;

FunctionArgListBackup: FunctionArgListCommon
  | EXPECT_OPTIONAL EXPECT_SCM FunctionArgListBackup SchemeArgument
  | EXPECT_OPTIONAL EXPECT_SCM FunctionArgListBackup PostEventNoFinger
  | EXPECT_OPTIONAL EXPECT_SCM FunctionArgListBackup PlainPitch
  | EXPECT_OPTIONAL EXPECT_SCM FunctionArgListBackup StenoTonicPitch
  | EXPECT_OPTIONAL EXPECT_SCM FunctionArgListBackup FullMarkup
  | EXPECT_OPTIONAL EXPECT_SCM FunctionArgListBackup UNSIGNED
  | EXPECT_OPTIONAL EXPECT_SCM FunctionArgListBackup REAL
  | EXPECT_OPTIONAL EXPECT_SCM FunctionArgListBackup NUMBER_IDENTIFIER
  | EXPECT_OPTIONAL EXPECT_SCM FunctionArgListBackup C_MINUS UNSIGNED
  | EXPECT_OPTIONAL EXPECT_SCM FunctionArgListBackup C_MINUS REAL
  | EXPECT_OPTIONAL EXPECT_SCM FunctionArgListBackup C_MINUS NUMBER_IDENTIFIER
  | EXPECT_OPTIONAL EXPECT_SCM FunctionArgListBackup DURATION_IDENTIFIER
  | EXPECT_OPTIONAL EXPECT_SCM FunctionArgListBackup SCM_IDENTIFIER
  | EXPECT_OPTIONAL EXPECT_SCM FunctionArgListBackup STRING
  | EXPECT_OPTIONAL EXPECT_SCM FunctionArgListBackup SYMBOL
  | FunctionArgListBackup REPARSE NoteOrChord
  | FunctionArgListBackup REPARSE BareNumber
  | FunctionArgListBackup REPARSE MultipliedDuration
  | FunctionArgListBackup REPARSE ReparsedRhythm
  | FunctionArgListBackup REPARSE SymbolListArg ;

FunctionArgs: FunctionArgList
  | EXPECT_OPTIONAL EXPECT_SCM FunctionArgListDefaulted K_DEFAULT ;

FunctionArgListDefaulted: FunctionArgList
  | EXPECT_OPTIONAL EXPECT_SCM FunctionArgListDefaulted ;

PartialArgs: EXPECT_SCM FunctionArgListBackupSkip
  | EXPECT_SCM PartialArgsBackup
  | EXPECT_OPTIONAL EXPECT_SCM FunctionArgList
  | EXPECT_OPTIONAL EXPECT_SCM PartialArgs ;

PartialArgsBackup: EXPECT_SCM FunctionArgListBackupSkip
  | EXPECT_SCM PartialArgsBackup
  | EXPECT_OPTIONAL EXPECT_SCM FunctionArgListBackup
  | EXPECT_OPTIONAL EXPECT_SCM PartialArgsBackup ;

FunctionArgListCommon: EXPECT_NO_MORE_ARGS
  | EXPECT_SCM FunctionArgListBackupSkip SchemeArgument
  | EXPECT_SCM FunctionArgListBackupSkip BareNumber
  | EXPECT_SCM FunctionArgListBackupSkip PostEventNoFinger
  | EXPECT_SCM FunctionArgListBackupSkip C_MINUS NUMBER_IDENTIFIER
  | CommonArgReparseTrigger REPARSE SCM_ARG
  | CommonArgReparseTrigger REPARSE LyricEvent
  | CommonArgReparseTrigger REPARSE NoteOrChord
  | CommonArgReparseTrigger REPARSE BareNumber
  | CommonArgReparseTrigger REPARSE MultipliedDuration
  | CommonArgReparseTrigger REPARSE ReparsedRhythm
  | CommonArgReparseTrigger REPARSE SymbolListArg ;

CommonArgReparseTrigger: EXPECT_SCM FunctionArgListBackupSkip SCM_IDENTIFIER
  | EXPECT_SCM FunctionArgListBackupSkip PlainPitch
  | EXPECT_SCM FunctionArgListBackupSkip StenoTonicPitch
  | EXPECT_SCM FunctionArgListBackupSkip STRING
  | EXPECT_SCM FunctionArgListBackupSkip SYMBOL
  | EXPECT_SCM FunctionArgListBackupSkip FullMarkup
  | EXPECT_SCM FunctionArgListBackupSkip UNSIGNED
  | EXPECT_SCM FunctionArgListBackupSkip DURATION_IDENTIFIER
  | EXPECT_SCM FunctionArgListBackupSkip C_MINUS UNSIGNED
  | EXPECT_SCM FunctionArgListBackupSkip C_MINUS REAL ;

FunctionArgListBackupSkip: FunctionArgListBackup
  | EXPECT_OPTIONAL EXPECT_SCM FunctionArgListSkipped K_DEFAULT
  | FunctionArgListSkipped BACKUP ;

FunctionArgListSkipped: FunctionArgListBackup
  | EXPECT_OPTIONAL EXPECT_SCM FunctionArgListSkipped ;

MusicFunctionCall: MUSIC_FUNCTION FunctionArgs ;

OptionalContextId: %empty
  | C_EQUAL SimpleString ;

LyricModeEnter: %empty ;
LyricsMusic: LyricModeEnter MusicBlock
  | MUSIC_IDENTIFIER ;

ModeChangedMusic: ModeKeyword MusicBlock
  | ModeContextKeyword OptionalContextMods MusicBlock ;

ModeKeyword: K_NOTEMODE
  | K_DRUMMODE
  | K_FIGUREMODE
  | K_CHORDMODE
  | K_LYRICMODE ;

ModeContextKeyword: K_DRUMS
  | K_FIGURES
  | K_CHORDS
  | K_LYRICS ;

ContextChange: K_CHANGE SymbolValue C_EQUAL SimpleString ;

PropertyPath: SymbolListRev ;

PropertyOperation: SymbolValue C_EQUAL PropertyValue
  | K_UNSET SymbolValue
  | K_OVERRIDE GrobPropertyPathReparsed C_EQUAL PropertyValue
  | K_REVERT GrobPropertyPathReparsed ;

GrobPropertyPathReparsed: GrobPropertyPathHead BACKUP SymbolListArg ;

GrobPropertyPathHead: GrobPropertyPathParts ;

GrobPropertyPathParts: SymbolListPart
  | GrobPropertyPathHead BACKUP SCM_ARG C_DOT SymbolListPart
  | GrobPropertyPathHead BACKUP SCM_ARG C_COMMA SymbolListPart
  | GrobPropertyPathHead BACKUP SCM_ARG SymbolListPart ;

ContextDefKeyword: K_CONSISTS
  | K_REMOVE
  | K_ACCEPTS
  | K_DEFAULTCHILD
  | K_DENIES
  | K_ALIAS
  | K_TYPE
  | K_DESCRIPTION
  | K_NAME ;

ContextModItem: PropertyOperation
  | ContextDefKeyword STRING
  | ContextDefKeyword SYMBOL
  | ContextDefKeyword EmbeddedScheme ;

GrobPath: SymbolListRev ;

GrobPropertyPath: GrobPath
  | GrobPath PropertyPath ;

ContextPropertyPath: SymbolListRev ;

RevertPath: SymbolListPart ;

MusicPropertyDef: K_OVERRIDE GrobPropertyPath C_EQUAL PropertyValue
  | K_REVERT RevertPath GrobPropertyPathReparsed
  | K_SET ContextPropertyPath C_EQUAL PropertyValue
  | K_UNSET ContextPropertyPath ;

TextValue: STRING
  | SYMBOL
  | FullMarkup ;

TempoText: STRING
  | SYMBOL
  | FullMarkup
  | SchemeToken ;

SimpleString: STRING
  | SYMBOL
  | SchemeToken ;

SymbolValue: STRING
  | SYMBOL
  | SchemeToken ;

PropertyValue: SchemeArgument
  | NoteOrChord
  | SCM_IDENTIFIER
  | Number
  | C_MINUS Number
  | TextValue
  | SymbolListPartBare C_DOT PropertyPath
  | SymbolListPartBare C_COMMA PropertyPath ;

EventChord: DrumOrRestEvent PostEvents
  | CHORD_REPETITION OptionalDurationValue PostEvents
  | MULTI_MEASURE_REST OptionalDurationValue PostEvents
  | TempoEvent
  | NoteChord ;

NoteChord: ChordBody OptionalDurationValue PostEvents ;

ChordBody: ANGLE_OPEN ChordBodyElements ANGLE_CLOSE
  | FIGURE_OPEN FigureList FIGURE_CLOSE ;

ChordBodyElements: %empty
  | ChordBodyElements ChordBodyElement ;

ChordBodyElement: PitchOrTonic Exclamations Questions OctaveCheck PostEvents
  | DRUM_PITCH PostEvents
  | ChordBodyFunction
  | PostEvent ;

ChordBodyFunction: MusicFunctionCall
  | MUSIC_IDENTIFIER
  | EmbeddedScheme ;

EventFunctionCall: EVENT_FUNCTION FunctionArgs ;

PostEvents: %empty
  | PostEvents PostEvent ;

PostEventNoFinger: DirectionLessEvent
  | ScriptDirection MusicFunctionCall
  | HYPHEN
  | EXTENDER
  | ScriptDirection DirectionRequiredEvent
  | ScriptDirection DirectionLessEvent
  | C_HAT Fingering
  | C_UNDERSCORE Fingering ;

PostEvent: PostEventNoFinger
  | C_MINUS Fingering ;

StringNumberEvent: E_UNSIGNED ;

DirectionLessEvent: StringNumberEvent
  | EVENT_IDENTIFIER
  | Tremolo
  | EventFunctionCall ;

DirectionRequiredEvent: ScriptText
  | ScriptAbbreviation ;

OctaveCheck: %empty
  | C_EQUAL Quotes ;

Quotes: %empty
  | SubQuotes
  | SupQuotes ;

QuotesValue: Quotes ;

SupQuotes: C_QUOTE
  | SupQuotes C_QUOTE ;

SubQuotes: C_COMMA
  | SubQuotes C_COMMA ;

StenoPitch: NOTENAME_PITCH Quotes ;

StenoTonicPitch: TONICNAME_PITCH Quotes ;

PlainPitch: StenoPitch
  | PITCH_IDENTIFIER Quotes ;

PitchOrTonic: PlainPitch
  | StenoTonicPitch ;

ScriptText: FullMarkup
  | STRING
  | SYMBOL
  | EmbeddedScheme ;

Fingering: UNSIGNED ;

ScriptAbbreviation: C_HAT
  | C_PLUS
  | C_MINUS
  | C_BANG
  | ANGLE_CLOSE
  | C_DOT
  | C_UNDERSCORE ;

ScriptDirection: C_UNDERSCORE
  | C_HAT
  | C_MINUS ;

OptionalDuration: %empty
  | MultipliedDuration ;

OptionalDurationValue: OptionalDuration ;

PlainDuration: UNSIGNED Dots
  | DURATION_IDENTIFIER Dots ;

MultipliedDuration: PlainDuration DurationMultipliers ;

Dots: %empty
  | Dots C_DOT ;

MultiplierValue: NUMBER_IDENTIFIER
  | SchemeToken ;

DurationMultipliers: %empty
  | DurationMultipliers C_STAR UNSIGNED
  | DurationMultipliers C_STAR FRACTION
  | DurationMultipliers C_STAR MultiplierValue ;

Tremolo: C_COLON
  | C_COLON UNSIGNED ;

BassNumber: UNSIGNED
  | STRING
  | SYMBOL
  | FullMarkup
  | SchemeToken ;

BassFigure: FIGURE_SPACE
  | BassNumber
  | BassFigure C_RBRACKET
  | BassFigure FIGURE_ALTERATION_EXPR
  | BassFigure FigureAlteration ;

FigureAlteration: E_PLUS
  | E_EXCLAMATION
  | C_SLASH
  | E_BACKSLASH ;

FigureSpec: BassFigure
  | C_LBRACKET BassFigure ;

FigureList: %empty
  | FigureList FigureSpec ;

OptionalRest: %empty
  | K_REST ;

NoteOrChord: PlainPitch Exclamations Questions OctaveCheck OptionalDuration QuotesValue OptionalRest PostEvents
  | NewChord PostEvents ;

DrumOrRestEvent: DRUM_PITCH OptionalDurationValue
  | RESTNAME OptionalDurationValue ;

LyricElement: FullMarkup
  | SYMBOL
  | STRING
  | LYRIC_ELEMENT ;

LyricEvent: LyricElement OptionalDurationValue PostEvents ;

NewChord: StenoTonicPitch OptionalDuration
  | StenoTonicPitch OptionalDurationValue ChordSeparator ChordItems ;

ChordItems: %empty
  | ChordItems ChordItem ;

ChordSeparator: CHORD_COLON
  | CHORD_CARET
  | CHORD_SLASH StenoTonicPitch
  | CHORD_BASS StenoTonicPitch ;

ChordItem: ChordSeparator
  | StepNumbers
  | CHORD_MODIFIER ;

StepNumbers: StepNumber
  | StepNumbers C_DOT StepNumber ;

StepNumber: UNSIGNED
  | UNSIGNED C_PLUS
  | UNSIGNED CHORD_MINUS ;

TempoRange: UnsignedNumber
  | UnsignedNumber C_MINUS UnsignedNumber ;

NumberExpression: NumberExpression C_PLUS NumberTerm
  | NumberExpression C_MINUS NumberTerm
  | NumberTerm ;

NumberTerm: NumberFactor
  | NumberFactor C_STAR NumberFactor
  | NumberFactor C_SLASH NumberFactor ;

NumberFactor: C_MINUS NumberFactor
  | Number ;

BareNumber: REAL
  | NUMBER_IDENTIFIER
  | REAL NUMBER_IDENTIFIER ;

Number: BareNumber
  | UNSIGNED
  | UNSIGNED NUMBER_IDENTIFIER ;

UnsignedNumber: UNSIGNED
  | NUMBER_IDENTIFIER
  | EmbeddedScheme ;

RepeatCount: UNSIGNED
  | NUMBER_IDENTIFIER
  | EmbeddedScheme ;

Exclamations: %empty
  | Exclamations C_BANG ;

Questions: %empty
  | Questions C_QUESTION ;

MarkupListEnter: %empty ;
MarkupListTop: K_MARKUPLIST MarkupListEnter MarkupList ;

MarkupKeyword: K_MARKUP ;

MarkupWord: MarkupKeyword SimpleMarkupWord ;

FullMarkup: MarkupKeyword MarkupTop
  | MarkupWord ;

PartialMarkup: MarkupKeyword PartialMarkupHead K_ETC ;

MarkupTop: MarkupList
  | MarkupHeadChain SimpleMarkupItem
  | MarkupCommand ;

MarkupScmEnter: %empty ;
MarkupScm: EmbeddedScheme MarkupScmEnter BACKUP ;

MarkupList: MarkupHeadList
  | MarkupComposedList ;

MarkupComposedList: MarkupBraced
  | MarkupListFunctionCall
  | MarkupScm MARKUPLIST_IDENTIFIER ;
ScoreLinesEnter: %empty ;
MarkupComposedList: K_SCORELINES ScoreLinesEnter C_LBRACE ScoreBody C_RBRACE ;

MarkupHeadList: MarkupHeadChain MarkupComposedList ;

MarkupBraced: C_LBRACE MarkupListItems C_RBRACE ;

MarkupListItems: %empty
  | MarkupListItems MarkupItem
  | MarkupListItems MarkupList ;

MarkupListFunctionCall: MARKUP_LIST_FUNCTION MarkupArgs ;

MarkupArgList: EXPECT_MARKUP_LIST MarkupArgs MarkupList
  | EXPECT_SCM MarkupArgs EmbeddedScheme ;
MarkupEmbeddedEnter: %empty ;
MarkupArgList: EXPECT_SCM MarkupArgs C_LBRACE MarkupEmbeddedEnter EmbeddedContent C_RBRACE
  | EXPECT_SCM MarkupArgs ModeChangedMusic
  | EXPECT_SCM MarkupArgs MUSIC_IDENTIFIER
  | EXPECT_SCM MarkupArgs STRING
  | EXPECT_NO_MORE_ARGS ;

MarkupArgs: MarkupArgList
  | EXPECT_MARKUP MarkupArgs MarkupItem ;

PartialMarkupHead: MARKUP_FUNCTION PartialMarkupArgs
  | MarkupHeadChain MARKUP_FUNCTION PartialMarkupArgs ;

PartialMarkupArgs: EXPECT_MARKUP PartialMarkupArgs
  | EXPECT_MARKUP_LIST PartialMarkupArgs
  | EXPECT_SCM PartialMarkupArgs
  | EXPECT_MARKUP MarkupArgs
  | EXPECT_MARKUP_LIST MarkupArgs
  | EXPECT_SCM MarkupArgs ;

MarkupHeadItem: MARKUP_FUNCTION EXPECT_MARKUP MarkupArgs ;

MarkupHeadChain: MarkupHeadItem
  | MarkupHeadChain MarkupHeadItem ;

SimpleMarkupWord: STRING
  | SYMBOL ;

SimpleMarkupItem: SimpleMarkupWord
  | MarkupCommand ;

MarkupScoreEnter: %empty ;
MarkupCommand: K_SCORE MarkupScoreEnter C_LBRACE ScoreBody C_RBRACE
  | MARKUP_FUNCTION MarkupArgList
  | MarkupScm MARKUP_IDENTIFIER ;

MarkupItem: MarkupHeadChain SimpleMarkupItem
  | SimpleMarkupItem ;

%%
