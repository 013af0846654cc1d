/*
 * Colours source text by assigning one attribute code to every byte, for several script syntaxes.
 * A table of per-syntax rules gives the line-comment openers, brace and block comment delimiters,
 * quote character, keyword file extension and built-in keyword list. LoadKeywordList yields a
 * lowercased comma-separated list, from a keyword file or the built-in one. KeywordMatcher::Assign
 * buckets that list by length for case-insensitive lookup. ScanSyntax then walks the text with
 * RulesOf's rules and the matcher and fills the code string.
 */
#include "engine/editor/syntax.h"

#include <array>
#include <cctype>

#include "platform/cp1251.h"
#include "platform/cp1251_text.h"
#include "platform/file_io.h"
#include "platform/file_names.h"
#include "platform/line_list.h"

namespace kv::editor {

using namespace kv::cp1251::literals;

namespace {

// Built-in lists are comma-separated and lowercased by LoadKeywordList, so their letter case does
// not affect matching; a repeated entry only adds a second copy to its length bucket.
constexpr std::string_view kPascalKeywords =
    "and,array,begin,case,const,div,do,downto,else,end,except,finally,"
    "for,function,if,in,is,mod,nil,not,of,or,procedure,program,repeat,"
    "shl,shr,string,then,to,try,until,uses,var,while,with,xor,AnsiString,"
    "as,asm,assigned,boolean,break,byte,char,class,contains,constructor,"
    "continue,dec,default,destructor,dispose,double,dynamic,exit,extended,"
    "float,freemem,getmem,implementation,inc,inherited,initialization,"
    "finalization,integer,interface,move,new,object,olevariant,ord,"
    "overload,override,package,pchar,property,protected,public,private,"
    "PWideString,raise,real,read,readln,record,RegisterComponents,"
    "requires,result,set,sizeof,string,type,unit,variant,virtual,WideString,"
    "write,writeln";
constexpr std::string_view kCppKeywords =
    "bool,break,case,char,continue,define,default,delete,do,double,"
    "else,except,finally,float,for,if,include,int,is,new,return,string,"
    "switch,try,variant,void,while";
constexpr std::string_view kJsKeywords =
    "break,case,continue,default,delete,do,else,except,finally,for,"
    "function,import,in,is,if,new,return,switch,try,var,while,with";
constexpr std::string_view kVBKeywords =
    "addressof,and,as,byref,byval,case,catch,delete,dim,do,else,elseif,"
    "end,endif,exit,finally,for,function,if,imports,is,loop,mod,new,"
    "next,not,or,rem,return,select,set,step,sub,then,to,try,wend,while,"
    "with,xor";
constexpr std::string_view kSQLKeywords =
    "active,after,all,alter,and,any,as,asc,ascending,at,auto,base_name,"
    "before,begin,between,by,cache,cast,check,column,commit,committed,"
    "computed,conditional,constraint,containing,count,create,current,"
    "cursor,database,debug,declare,default,delete,desc,descending,"
    "distinct,do,domain,drop,else,end,entry_point,escape,exception,"
    "execute,exists,exit,external,extract,filter,for,foreign,from,"
    "full,function,generator,grant,group,having,if,in,inactive,index,"
    "inner,insert,into,is,isolation,join,key,left,level,like,merge,"
    "names,no,not,null,of,on,only,or,order,outer,parameter,password,"
    "plan,position,primary,privileges,procedure,protected,read,retain,"
    "returns,revoke,right,rollback,schema,select,set,shadow,shared,"
    "snapshot,some,suspend,table,then,to,transaction,trigger,uncommitted,"
    "union,unique,update,user,using,values,view,wait,when,where,while,"
    "with,work";
constexpr std::string_view kPHPKeywords =
    "&&,$,?php,?>,$_server,add,array,array_shift,bool,boolean,break,"
    "case,char,chr,class,closedir,com,continue,copy,count,date,die,"
    "do,double,echo,else,empty,eval,except,exit,explode,false,fclose,"
    "feof,fgets,file_exists,filesize,finally,float,fputs,for,fopen,"
    "foreach,fread,func_get_args,function,fwrite,gethostbyaddr,gettype,"
    "global,header,if,imagearc,imagecreate,imagecolorallocate,imagedestroy,"
    "imagefill,imagegif,imageline,imagerectangle,imagestring,imagettftext,"
    "include,int,integer,is,is_dir,is_file,isset,mail,mkdir,mysql_close,"
    "mysql_connect,mysql_fetch_array,mysql_fetch_object,mysql_fetch_row,"
    "mysql_free_result,mysql_num_rows,mysql_query,mysql_select_db,"
    "new,null,object,opendir,or,ord,php,print,procedure,range,readdir,"
    "real,return,session_start,strstr,sprintf,str_replace,select,size,"
    "static,string,strlen,strpos,strtolower,strtoupper,switch,sort,"
    "substr,time,touch,trim,true,try,variant,unlink,unset,while";
// The _cp1251 literal stores these bytes in that single-byte encoding, the same one Match
// lowercases with.
constexpr std::string_view k1Cv7Keywords =
    "If,Если,He,Not,Дата,Date,Тогда,Then,Знач,Val,Формат,Format,ИначеЕсли,ElseIf,СтрДлина,StrLen,Разм,Dim,Иначе,Else,СокрЛ,TrimL,Вопрос,Do,Запрос,Query,Box,КонецЕсли,Endlf,СокрП,TrimR,Контекст,Context,Цикл,Do,Лев,Left,Перем,Var,Для,For,Прав,Right,Перейти,Goto,По,To,Сред,Mid,Возврат,Return,Пока,While,Цел,Int,Продолжить,Continue,Функция,Function,Окр,Round,Прервать,Break,КонецПроцедуры,EndProcedure,Число,Number,И,And,КонецФункции,EndFunction,Строка,String,Или,Or,Предупреждение,DoMessageBox,КонецЦикла,EndDo,Процедура,Procedure,Метаданные,Metadata"_cp1251;
constexpr std::string_view kMdlKeywords =
    "association,associationviewnew,attribute,attribute_set,attributes,"
    "category,class,class_attributes,classattribute,classview,client_cardinality,"
    "compartment,defaultfont,defaults,font,global,items,label,location,"
    "logical_models,logical_presentations,object,package,process_structure,"
    "procsndevs,properties,quid,quidu,role,roles,roleview,roleview_list,"
    "root,root_category,root_subsystem,root_usecase_package,subsystem,"
    "system,title,type,usecase";

// BasicScript's line comments are those of its grammar: "'" and "rem".
const std::array<SyntaxRules, kSyntaxTypeCount> kRules = {{
    {"//", "", true, '(', ')', '\'', "pas", kPascalKeywords},
    {"//", "", false, '/', '/', '"', "cpp", kCppKeywords},
    {"//", "", false, '/', '/', '"', "js", kJsKeywords},
    {"'", "rem", false, '/', '/', '"', "vb", kVBKeywords},
    {"--", "", false, '/', '/', '"', "sql", kSQLKeywords},
    {"", "", false, 0, 0, 0, "", ""},
    {"//", "", false, '/', '/', '"', "php", kPHPKeywords},
    {"//", "", false, '/', '/', '"', "1cv7", k1Cv7Keywords},
    {"", "", false, 0, 0, '"', "MDL", kMdlKeywords},
}};

// Every byte at or below the space code counts as blank, control characters included; bytes 128
// and up never do.
bool IsTrimmed(unsigned char c) {
  return c <= 32;
}

// Returns a narrowed view into s; nothing is copied.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsTrimmed(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && IsTrimmed(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Bytes 192 to 255 are the cp1251 letters, so Cyrillic words scan as words.
bool IsWordStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 192;
}
bool IsWordChar(unsigned char c) {
  return IsWordStart(c) || (c >= '0' && c <= '9');
}
bool IsTokenStart(unsigned char c) {
  return IsWordStart(c) || c == '"' || c == '\'' || c == '(' || c == '-' || c == '/' || c == '{';
}

// Gives every character of [from, to) whose code is above 31 the code; control characters
// keep their own.
void Paint(std::string_view data, std::string& codes, std::size_t from, std::size_t to, char code) {
  // A tab (9) inside a comment keeps code 9 rather than the comment code.
  for (std::size_t i = from; i < to; ++i)
    codes[i] = static_cast<unsigned char>(data[i]) > 31 ? code : data[i];
}

}  // namespace

// No range check: type must be below kSyntaxTypeCount.
const SyntaxRules& RulesOf(TSyntaxType type) {
  return kRules[static_cast<std::size_t>(type)];
}

// With dir "C:\kw\" and extension "pas" the result is "C:\kw\Ordelin_KW_synt-pas.txt"; dir must
// already end with its separator.
std::string KeywordFileName(std::string_view dir, TSyntaxType type) {
  std::string name(dir);
  name += "Ordelin_KW_synt-";
  name += RulesOf(type).fileExt;
  name += ".txt";
  return name;
}

// Falls back to the built-in list when fromFile is false, the syntax has no file extension, or the
// file yields no lines. Also rewrites dirKeyWords in place: trimmed, with a separator appended.
std::string LoadKeywordList(TSyntaxType type, bool fromFile, std::string& dirKeyWords) {
  const SyntaxRules& rules = RulesOf(type);
  if (fromFile && !rules.fileExt.empty()) {
    dirKeyWords = std::string(Trim(dirKeyWords));
    // A final '/' already ends a Linux folder name; anything else gets the backslash.
    if (!dirKeyWords.empty() && dirKeyWords.back() != '\\' && dirKeyWords.back() != '/')
      dirKeyWords += '\\';
    kv::LineList file;
    // Keyword files ship with the program: one the folder lacks is read from beside the
    // executable.
    const std::string name = kv::shippedFile(dirKeyWords, KeywordFileName("", type));
    // A read failure leaves file empty, which selects the built-in list below.
    if (auto bytes = kv::readStateFile(kv::osPath(name))) file.setText(*bytes);
    if (!file.empty()) {
      std::string list;
      for (const std::string& line : file.lines()) {
        std::string_view entry = line;
        // A line may be "keyword=anything": only the part before '=' counts, so "Begin = block"
        // contributes "begin,".
        if (auto eq = entry.find('='); eq != std::string_view::npos) entry = entry.substr(0, eq);
        entry = Trim(entry);
        if (entry.empty()) continue;
        list += kv::cp1251::lower(entry);
        list += ',';
      }
      // The file list ends with a trailing comma, which Assign skips as an empty entry.
      return list;
    }
  }
  return kv::cp1251::lower(rules.keywords);
}

// Splits on commas into buckets indexed by length, skipping empty entries. "if,do,," puts "if" and
// "do" in bucket 2 and sets count_ to 2. The loop runs while start equals the size so a last entry
// without a trailing comma is still taken.
void KeywordMatcher::Assign(std::string_view keywordList) {
  byLength_.clear();
  count_ = 0;
  std::size_t start = 0;
  while (start <= keywordList.size()) {
    std::size_t comma = keywordList.find(',', start);
    if (comma == std::string_view::npos) comma = keywordList.size();
    if (comma > start) {
      const std::size_t length = comma - start;
      // Buckets grow only as long entries appear; bucket 0 stays empty because empty entries are
      // skipped.
      if (byLength_.size() <= length) byLength_.resize(length + 1);
      byLength_[length].emplace_back(keywordList.substr(start, length));
      ++count_;
    }
    start = comma + 1;
  }
}

// A word whose length has no bucket is rejected before any lowercasing. Entries are compared as
// stored, so they must already be lowercase.
bool KeywordMatcher::Match(std::string_view word) const {
  if (word.size() >= byLength_.size() || byLength_[word.size()].empty()) return false;
  // Built once: maps each byte through the cp1251 lowercasing so Cyrillic and Latin letters fold
  // alike.
  static const std::array<unsigned char, 256> kLower = [] {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c)
      table[static_cast<std::size_t>(c)] = kv::cp1251::lowCase(static_cast<unsigned char>(c));
    return table;
  }();
  // scratch_ is reused across calls to hold the lowercased word.
  scratch_.resize(word.size());
  for (std::size_t i = 0; i < word.size(); ++i)
    scratch_[i] = static_cast<char>(kLower[static_cast<unsigned char>(word[i])]);
  for (const std::string& entry : byLength_[word.size()])
    if (entry.front() == scratch_.front() && entry == scratch_) return true;
  return false;
}

// Each pass first paints the run of bytes that cannot start a token as text. It then classifies
// the token at pos in fixed priority: line comment, word, brace comment, block comment, string.
// Anything else is a single character painted as text.
void ScanSyntax(std::string_view data, const SyntaxRules& rules, const KeywordMatcher& keywords,
                std::string& codes) {
  codes.resize(data.size());
  const std::size_t n = data.size();
  auto at = [&](std::size_t i) -> unsigned char {
    return i < n ? static_cast<unsigned char>(data[i]) : 0;
  };
  std::size_t pos = 0;
  while (pos < n) {
    std::size_t start = pos;
    while (pos < n && !IsTokenStart(at(pos))) ++pos;
    Paint(data, codes, start, pos, kAttrText);
    if (pos >= n) break;

    const unsigned char c = at(pos);
    std::size_t end = pos + 1;
    char code = kAttrText;
    // rest views data from the token onward; opens compares against it.
    const std::string_view rest = data.substr(pos);
    // A word that opens a comment ("rem") does so in any letter case and only as a whole
    // word, as the engine's scanner takes it: "remark" is a name.
    const auto opens = [&](std::string_view opener) {
      // An empty opener never matches, so syntaxes without a second line comment skip it.
      if (opener.empty() || rest.size() < opener.size()) return false;
      // Symbol openers such as "//" or "--" match exactly. Word openers compare each byte
      // lowercased against the opener, which must itself be lowercase.
      if (!IsWordStart(static_cast<unsigned char>(opener.front()))) return rest.starts_with(opener);
      for (std::size_t i = 0; i < opener.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(rest[i])) != opener[i]) return false;
      // "Rem x" opens a comment; "remark" does not, because 'a' is a word character; in "x.rem"
      // the '.' before it is not a word character, so it does.
      return (pos == 0 || !IsWordChar(at(pos - 1))) && !IsWordChar(at(pos + opener.size()));
    };
    if (opens(rules.lineComment1) || opens(rules.lineComment2)) {
      while (end < n && at(end) != '\r' && at(end) != '\n') ++end;
      code = kAttrComment;
    } else if (IsWordStart(c)) {
      while (end < n && IsWordChar(at(end))) ++end;
      // The whole word is tested, so "endif" is looked up as one word, never as "end" plus "if".
      code = keywords.Match(data.substr(pos, end - pos)) ? kAttrKeyword : kAttrText;
    } else if (rules.braceComment && c == '{') {
      std::size_t close = data.find('}', pos + 1);
      end = close == std::string_view::npos ? n : close + 1;
      code = kAttrComment;
    } else if (rules.blockOpen != 0 && c == static_cast<unsigned char>(rules.blockOpen) &&
               at(pos + 1) == '*') {
      // The closing star may be the opener's own: "(*)" is a whole comment.
      end = n;
      for (std::size_t i = pos + 1; i + 1 < n; ++i) {
        if (at(i) == '*' && at(i + 1) == static_cast<unsigned char>(rules.blockClose)) {
          end = i + 2;
          break;
        }
      }
      code = kAttrComment;
    } else if (rules.quote != 0 && c == static_cast<unsigned char>(rules.quote)) {
      while (end < n && at(end) != c && at(end) != '\r' && at(end) != '\n') ++end;
      // The closing quote is painted as part of the string.
      if (end < n && at(end) == c) ++end;
      code = kAttrString;
    }
    // A lone '(' without '*' or '-' without a second '-' keeps end at pos + 1 and the text code.
    Paint(data, codes, pos, end, code);
    pos = end;
  }
}

}  // namespace kv::editor
