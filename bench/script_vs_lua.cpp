// The same small programs in the script language and in Lua 5.4, side by
// side. Scripts run in run-on mode ("yield" with a word that is not two
// characters long). Before timing, every script must give the same result as
// its Lua twin. At the end a table gives each script's time as a ratio to
// Lua's with their geometric mean, and the peak memory of the sieve beside
// Lua's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "engine/qxscriptable.h"
#include "engine/rthread.h"
#include "engine/rvar.h"
#include "framework/core/qxlink.h"
#include "framework/core/qxstream.h"

namespace {

// ---- the programs ---------------------------------------------------------------

struct Program {
    const char* name;
    const char* script;  // "\n" line ends, turned into CR LF
    const char* lua;     // returns the result as a text
    const char* result;  // the script variable holding the result
    int digits = 0;      // results compared to this many digits ("%.*g"); 0: as texts
};

// Counted loops are 16-bit in the script language: loops of a million run
// as 1000 x 1000. Parameters are global variables.
const Program kPrograms[] = {
    {"sum_1_to_1e6",
     "yield fast\ns= 0\nn= 0\nfor j 1 1000\n[\nfor k 1 1000\n[\nn= n+1\ns= s+n\n]\n]\n",
     "local s, n = 0, 0\nfor j = 1, 1000 do for k = 1, 1000 do n = n + 1; s = s + n end end\nreturn tostring(s)\n",
     "s"},
    {"nested_double_arith",
     "yield fast\nx= 0.5\nfor i 1 300\n[\nfor j 1 300\n[\nx= x*0.999+0.25\n]\n]\n",
     "local x = 0.5\nfor i = 1, 300 do for j = 1, 300 do x = x * 0.999 + 0.25 end end\n"
     "return string.format('%.15g', x)\n",
     "x", 9},  // the script rounds to 15 digits on each pass
    {"procedure_calls",
     "yield fast\nr= 0\nfor i 1 100\n[\nfor j 1 1000\n[\ncall add j 2\n]\n]\nprocedure add a b\n[\nr= a+b\n]\n",
     "local r = 0\nlocal function add(a, b) r = a + b end\n"
     "for i = 1, 100 do for j = 1, 1000 do add(j, 2) end end\nreturn tostring(r)\n",
     "r"},
    {"text_concat_substr",
     "yield fast\nfor i 1 100\n[\nfor j 1 1000\n[\nt= 'abc'+j\nu= t|2|3\n]\n]\n",
     "local t, u\nfor i = 1, 100 do for j = 1, 1000 do t = 'abc' .. j; u = string.sub(t, 2, 4) end end\n"
     "return u\n",
     "u"},
    {"array_element_reads",
     "yield fast\na=[ 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20\nv= 0\nfor r 1 5000\n[\nfor i 1 20\n[\nv= a.i\n]\n]\n",
     "local a = {}\nfor i = 1, 20 do a[i] = tostring(i) end\nlocal v\n"
     "for r = 1, 5000 do for i = 1, 20 do v = a[i] end end\nreturn v\n",
     "v"},
    {"property_get_set",
     "yield fast\no= BenchThing\nfor i 1 100\n[\nfor j 1 1000\n[\nset o value j\nget o value v\n]\n]\n",
     "local o = thing.new()\nlocal v\nfor i = 1, 100 do for j = 1, 1000 do o:set(j); v = o:get() end end\n"
     "return tostring(v)\n",
     "v"},
    // A procedure calling itself, with an if / else inside.
    {"recursion_if_else",
     "yield fast\nr= 0\nfor k 1 200\n[\nn= 500\ncall f\n]\n"
     "procedure f\n[\nif n\n[\nif n%2\n[\nr= r+n\n]\nelse\n[\nr= r-1\n]\nn= n-1\ncall f\n]\n]\n",
     "local r, n = 0, 0\nlocal function f()\n"
     "  if n ~= 0 then\n    if n % 2 ~= 0 then r = r + n else r = r - 1 end\n    n = n - 1\n    f()\n  end\nend\n"
     "for k = 1, 200 do n = 500; f() end\nreturn tostring(r)\n",
     "r"},
    // While loops with if / else on % and \ (the 3n+1 walk).
    {"collatz_while",
     "yield fast\nt= 0\nfor s 1 3000\n[\nn= s\nfor n-1\n[\nif n%2\n[\nn= 3*n+1\n]\nelse\n[\nn= n\\2\n]\nt= t+1\n]\n]\n",
     "local t = 0\nfor s = 1, 3000 do\n  local n = s\n  while n - 1 ~= 0 do\n"
     "    if n % 2 ~= 0 then n = 3 * n + 1 else n = n // 2 end\n    t = t + 1\n  end\nend\nreturn tostring(t)\n",
     "t"},
    // A prime sieve over 200,000 elements.
    {"prime_sieve",
     "yield fast\nfor i 0 199\n[\nfor k 1 1000\n[\nj= i*1000+k\nf.j= 1\n]\n]\n"
     "for p 2 447\n[\nif f.p\n[\nj= p*p\nfor j<200001\n[\nf.j= 0\nj= j+p\n]\n]\n]\n"
     "c= 0\nfor i 0 199\n[\nfor k 1 1000\n[\nj= i*1000+k\nc= c+f.j\n]\n]\n",
     "local f = {}\nfor i = 0, 199 do for k = 1, 1000 do f[i * 1000 + k] = 1 end end\n"
     "for p = 2, 447 do\n  if f[p] ~= 0 then\n    local j = p * p\n    while j < 200001 do f[j] = 0; j = j + p end\n  end\nend\n"
     "local c = 0\nfor i = 0, 199 do for k = 1, 1000 do c = c + f[i * 1000 + k] end end\nreturn tostring(c)\n",
     "c"},
    // A 60 x 60 grid of elements named by two indices, summed over each
    // cell's neighbours in a few passes.
    {"grid_two_indices",
     "yield fast\nfor i 1 60\n[\nfor j 1 60\n[\ng.i.j= (i*j+i)%7\n]\n]\ns= 0\nfor p 1 4\n[\nfor i 2 59\n[\n"
     "u= i-1\nd= i+1\nfor j 2 59\n[\nl= j-1\nr= j+1\ns= s+g.u.j+g.d.j+g.i.l+g.i.r-g.i.j\n]\n]\n]\n",
     "local g = {}\nfor i = 1, 60 do g[i] = {} for j = 1, 60 do g[i][j] = (i * j + i) % 7 end end\nlocal s = 0\n"
     "for p = 1, 4 do for i = 2, 59 do for j = 2, 59 do\n"
     "  s = s + g[i - 1][j] + g[i + 1][j] + g[i][j - 1] + g[i][j + 1] - g[i][j]\nend end end\nreturn tostring(s)\n",
     "s"},
    // A histogram of 100,000 pseudo-random numbers in 50 bins, then a checksum.
    {"histogram",
     "yield fast\nfor k 0 49\n[\nh.k= 0\n]\nx= 7\nfor i 1 100\n[\nfor j 1 1000\n[\nx= (x*1103+12345)%65536\nk= x%50\n"
     "h.k= h.k+1\n]\n]\nr= 0\nfor k 0 49\n[\nr= (r*31+h.k)%1000003\n]\n",
     "local h, x = {}, 7\nfor k = 0, 49 do h[k] = 0 end\nfor i = 1, 100 do for j = 1, 1000 do\n"
     "  x = (x * 1103 + 12345) % 65536; local k = x % 50; h[k] = h[k] + 1\nend end\n"
     "local r = 0\nfor k = 0, 49 do r = (r * 31 + h[k]) % 1000003 end\nreturn tostring(r)\n",
     "r"},
    // Insertion sort of 600 pseudo-random numbers, then a checksum.
    {"insertion_sort",
     "yield fast\nx= 12345\nfor i 1 600\n[\nx= (x*1103+12345)%65536\na.i= x\n]\n"
     "for i 2 600\n[\nv= a.i\nj= i-1\nfor j\n[\nif a.j>v\n[\nk= j+1\na.k= a.j\nj= j-1\n]\nelse\n[\nbreak\n]\n]\nk= j+1\na.k= v\n]\n"
     "r= 0\nfor i 1 600\n[\nr= (r*31+a.i)%1000003\n]\n",
     "local a, x = {}, 12345\nfor i = 1, 600 do x = (x * 1103 + 12345) % 65536; a[i] = x end\n"
     "for i = 2, 600 do\n  local v, j = a[i], i - 1\n  while j ~= 0 do\n"
     "    if a[j] > v then a[j + 1] = a[j]; j = j - 1 else break end\n  end\n  a[j + 1] = v\nend\n"
     "local r = 0\nfor i = 1, 600 do r = (r * 31 + a[i]) % 1000003 end\nreturn tostring(r)\n",
     "r"},
    // Nested loops with if / else if / else.
    {"nested_if_else_if",
     "yield fast\na= 0\nb= 0\nc= 0\nfor i 1 300\n[\nfor j 1 300\n[\nk= (i+j)%3\n"
     "if k=0\n[\na= a+1\n]\nelse\n[\nif k=1\n[\nb= b+j\n]\nelse\n[\nc= c+i\n]\n]\n]\n]\nr= a+2*b+3*c\n",
     "local a, b, c = 0, 0, 0\nfor i = 1, 300 do for j = 1, 300 do\n  local k = (i + j) % 3\n"
     "  if k == 0 then a = a + 1 elseif k == 1 then b = b + j else c = c + i end\nend end\n"
     "return tostring(a + 2 * b + 3 * c)\n",
     "r"},
    // Texts built piece by piece, their lengths and searches in them.
    {"text_build_search",
     "yield fast\nn= 0\nfor i 1 500\n[\nt= 'x'\nfor j 1 40\n[\nt= t+(j%10)\n]\nn= n+('56'@t)+('x9'@t)+~t\n]\n",
     "local n = 0\nfor i = 1, 500 do\n  local t = 'x'\n  for j = 1, 40 do t = t .. (j % 10) end\n"
     "  n = n + (string.find(t, '56', 1, true) or 0) + (string.find(t, 'x9', 1, true) or 0) + #t\nend\n"
     "return tostring(n)\n",
     "n"},
    // Texts compared by order and by equality.
    {"text_compare",
     "yield fast\nw=[ pear apple fig banana kiwi cherry plum date\nc= 0\nfor i 1 300\n[\nfor j 1 8\n[\nfor k 1 8\n[\n"
     "if w.j<w.k\n[\nc= c+1\n]\nc= c+(w.j=w.k)\n]\n]\n]\n",
     "local w = {'pear', 'apple', 'fig', 'banana', 'kiwi', 'cherry', 'plum', 'date'}\nlocal c = 0\n"
     "for i = 1, 300 do for j = 1, 8 do for k = 1, 8 do\n  if w[j] < w[k] then c = c + 1 end\n"
     "  if w[j] == w[k] then c = c + 1 end\nend end end\nreturn tostring(c)\n",
     "c"},
    // A procedure of three arguments with an if / else inside.
    {"procedure_three_args_if",
     "yield fast\nr= 0\nfor i 1 100\n[\nfor j 1 1000\n[\ncall clamp j 200 800\n]\n]\n"
     "procedure clamp v lo hi\n[\nif v<lo\n[\nr= r+lo\n]\nelse\n[\nif v>hi\n[\nr= r+hi\n]\nelse\n[\nr= r+v\n]\n]\n]\n",
     "local r = 0\nlocal function clamp(v, lo, hi)\n"
     "  if v < lo then r = r + lo elseif v > hi then r = r + hi else r = r + v end\nend\n"
     "for i = 1, 100 do for j = 1, 1000 do clamp(j, 200, 800) end end\nreturn tostring(r)\n",
     "r"},
    // A text reversed character by character (substrings and text joins).
    {"text_reverse",
     "yield fast\ns= 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN'\nn= ~s\nfor r 1 500\n[\nv= ''\nfor i 1 n\n[\n"
     "v= s|i|1+v\n]\n]\n",
     "local s = 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN'\nlocal n, v = #s, ''\n"
     "for r = 1, 500 do\n  v = ''\n  for i = 1, n do v = string.sub(s, i, i) .. v end\nend\nreturn v\n",
     "v"},
    // A state machine of three text states, moved by if / else-if on texts.
    {"text_state_machine",
     "yield fast\nst= 'idle'\nc= 0\nfor r 1 300\n[\nfor i 1 100\n[\nk= i%4\nif st='idle'\n[\nif k=0\n[\nst= 'run'\n]\n]\n"
     "else\n[\nif st='run'\n[\nc= c+1\nif k=3\n[\nst= 'stop'\n]\n]\nelse\n[\nst= 'idle'\nc= c+2\n]\n]\n]\n]\n",
     "local st, c = 'idle', 0\nfor r = 1, 300 do for i = 1, 100 do\n  local k = i % 4\n"
     "  if st == 'idle' then\n    if k == 0 then st = 'run' end\n"
     "  elseif st == 'run' then\n    c = c + 1\n    if k == 3 then st = 'stop' end\n"
     "  else\n    st = 'idle'\n    c = c + 2\n  end\nend end\nreturn tostring(c)\n",
     "c"},
    // Words of a sentence counted character by character.
    {"word_count",
     "yield fast\ns= 'the quick brown fox jumps over the lazy dog and runs far away'\nn= ~s\nw= 0\nfor r 1 300\n[\n"
     "p= ' '\nfor i 1 n\n[\nch= s|i|1\nif p=' '\n[\nif ch#' '\n[\nw= w+1\n]\n]\np= ch\n]\n]\n",
     "local s = 'the quick brown fox jumps over the lazy dog and runs far away'\nlocal n, w = #s, 0\n"
     "for r = 1, 300 do\n  local p = ' '\n  for i = 1, n do\n    local ch = string.sub(s, i, i)\n"
     "    if p == ' ' and ch ~= ' ' then w = w + 1 end\n    p = ch\n  end\nend\nreturn tostring(w)\n",
     "w"},
    // A loop on a condition comparing a number with a fraction to a literal.
    {"double_while_series",
     "yield fast\ns= 0\nfor k 1 300\n[\nt= 1\nfor t>0.0000001\n[\nt= t*0.9\ns= s+t\n]\n]\n",
     "local s = 0\nfor k = 1, 300 do\n  local t = 1\n  while t > 0.0000001 do t = t * 0.9; s = s + t end\nend\n"
     "return string.format('%.15g', s)\n",
     "s", 9},
    // Calls whose arguments are computed.
    {"call_computed_args",
     "yield fast\nr= 0\nfor i 1 100\n[\nfor j 1 1000\n[\ncall mix i*2 j-i (i+j)%5\n]\n]\n"
     "procedure mix a b c\n[\nr= (r+a*c+b)%1000003\n]\n",
     "local r = 0\nlocal function mix(a, b, c) r = (r + a * c + b) % 1000003 end\n"
     "for i = 1, 100 do for j = 1, 1000 do mix(i * 2, j - i, (i + j) % 5) end end\nreturn tostring(r)\n",
     "r"},
    // Elements keyed by words, counted.
    {"text_key_counts",
     "yield fast\nw=[ ant bee cat ant dog bee ant eel\nfor i 1 8\n[\nk= w.i\nn.k= 0\n]\n"
     "for r 1 4000\n[\nfor i 1 8\n[\nk= w.i\nn.k= n.k+1\n]\n]\nk= 'ant'\nc= n.k\nk= 'eel'\nc= c*100000+n.k\n",
     "local w = {'ant', 'bee', 'cat', 'ant', 'dog', 'bee', 'ant', 'eel'}\nlocal n = {}\n"
     "for i = 1, 8 do n[w[i]] = 0 end\nfor r = 1, 4000 do for i = 1, 8 do local k = w[i]; n[k] = n[k] + 1 end end\n"
     "return tostring(n.ant * 100000 + n.eel)\n",
     "c"},
    // A procedure calling itself twice (its state in globals).
    {"double_recursion",
     "yield fast\nc= 0\nfor t 1 10\n[\nn= 18\ncall fib\n]\n"
     "procedure fib\n[\nif n<2\n[\nc= c+n\n]\nelse\n[\nn= n-1\ncall fib\nn= n-1\ncall fib\nn= n+2\n]\n]\n",
     "local c, n = 0, 0\nlocal fib\nfib = function()\n  if n < 2 then c = c + n\n"
     "  else n = n - 1; fib(); n = n - 1; fib(); n = n + 2 end\nend\n"
     "for t = 1, 10 do n = 18; fib() end\nreturn tostring(c)\n",
     "c"},
};

// SCRIPT_PROGRAMS=file replaces the programs above with those of the file,
// each one a line "@@ name result [digits]", the script's lines, a line
// "@@lua" and the Lua lines (to measure programs the suite does not hold).
std::vector<Program> readPrograms(const char* path) {
    struct Texts {
        std::string name, result, script, lua;
        int digits = 0;
    };
    static std::deque<Texts> read;  // alive as long as the run
    std::FILE* f = std::fopen(path, "r");
    if (!f) std::fprintf(stderr, "%s: cannot open\n", path);
    std::string* part = nullptr;
    char line[4096];
    while (f && std::fgets(line, sizeof line, f)) {
        char name[128] = {}, result[128] = {};
        int digits = 0;
        if (std::strncmp(line, "@@lua", 5) == 0 && !read.empty()) {
            part = &read.back().lua;
        } else if (std::strncmp(line, "@@ ", 3) == 0 && std::sscanf(line + 3, "%127s %127s %d", name, result, &digits) >= 2) {
            read.push_back({name, result, "", "", digits});
            part = &read.back().script;
        } else if (part) {
            *part += line;
        }
    }
    if (f) std::fclose(f);
    std::vector<Program> out;
    for (const Texts& t : read) out.push_back({t.name.c_str(), t.script.c_str(), t.lua.c_str(), t.result.c_str(), t.digits});
    return out;
}

const std::vector<Program>& programs() {
    static const std::vector<Program> list = [] {
        const char* path = std::getenv("SCRIPT_PROGRAMS");
        return path ? readPrograms(path) : std::vector<Program>(std::begin(kPrograms), std::end(kPrograms));
    }();
    return list;
}

std::string crlf(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') out += "\r\n";
        else out += *p;
    }
    return out;
}

// ---- a scriptable object for the property program -----------------------------------

class BenchThing : public QXScriptableObject {
public:
    QXScriptableObject* clone() override { return nullptr; }
    void declareMembers() override {
        QXLinkToObj<BenchThing> setter(this, &BenchThing::set);
        QXLinkToObj<BenchThing> getter(this, &BenchThing::get);
        addDataProperty("value", &setter, &getter);
    }
    void set(std::intptr_t text) { std::snprintf(value, sizeof value, "%s", reinterpret_cast<const char*>(text)); }
    void get(std::intptr_t buffer) { std::memcpy(reinterpret_cast<char*>(buffer), value, sizeof value); }

    char value[32] = {};
};

QXSR benchThingClass("BenchThing", []() -> QXScriptableObject* { return new BenchThing; });

// Lua side of the same object: a userdata-free table with C functions.
int luaThingSet(lua_State* L) {
    lua_pushvalue(L, 2);
    lua_setfield(L, 1, "v");
    return 0;
}
int luaThingGet(lua_State* L) {
    lua_getfield(L, 1, "v");
    return 1;
}
int luaThingNew(lua_State* L) {
    lua_newtable(L);
    lua_pushcfunction(L, luaThingSet);
    lua_setfield(L, -2, "set");
    lua_pushcfunction(L, luaThingGet);
    lua_setfield(L, -2, "get");
    return 1;
}

// ---- timing table ----------------------------------------------------------------------

struct Times {
    double script = 0;
    double lua = 0;
};
std::map<std::string, Times>& times() {
    static std::map<std::string, Times> t;
    return t;
}

void printTable() {
    if (times().empty()) return;
    std::printf("\n%-26s %14s %14s %8s\n", "program", "script ms", "lua ms", "ratio");
    double logSum = 0, worst = 0;
    int counted = 0;
    for (const auto& [name, t] : times()) {
        double ratio = t.lua > 0 ? t.script / t.lua : 0;
        std::printf("%-26s %14.3f %14.3f %8.2f\n", name.c_str(), t.script * 1e3, t.lua * 1e3, ratio);
        if (ratio > 0) {
            logSum += std::log(ratio);
            worst = std::max(worst, ratio);
            ++counted;
        }
    }
    if (counted)
        std::printf("geometric mean %.2f, highest %.2f (targets: at most 1.50 and 2.50)\n",
                    std::exp(logSum / counted), worst);
}

int noAlert(const char* text) {
    std::fprintf(stderr, "alert: %s\n", text);
    return 1;
}

// A thread for the program's script, or null (an error on stderr).
YThread* loadScript(const Program& program) {
    YThread::alert = noAlert;
    std::string text = crlf(program.script);
    QXIStreamMem stream(static_cast<int32_t>(text.size()), text.data());
    auto* thread = new YThread(&stream);
    if (thread->loaded) return thread;
    std::fprintf(stderr, "%s: the script did not compile\n", program.name);
    delete thread;
    return nullptr;
}

void runScript(YThread* thread) {
    thread->pc = 0;
    thread->sp = 0;
    thread->loopTop = -1;
    thread->status = kStatusStep;
    thread->running = 1;
    do {
        thread->run();
    } while (thread->pc < thread->cellCount && thread->running);
}

lua_State* openLua() {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_newtable(L);
    lua_pushcfunction(L, luaThingNew);
    lua_setfield(L, -2, "new");
    lua_setglobal(L, "thing");
    return L;
}

// The chunk as a registry reference, or LUA_NOREF (an error on stderr).
int loadLua(lua_State* L, const Program& program) {
    if (luaL_loadstring(L, program.lua) == LUA_OK) return luaL_ref(L, LUA_REGISTRYINDEX);
    std::fprintf(stderr, "%s: %s\n", program.name, lua_tostring(L, -1));
    return LUA_NOREF;
}

void BM_Script(benchmark::State& state, const Program* program) {
    YThread* thread = loadScript(*program);
    if (!thread) {
        state.SkipWithError("script did not compile");
        return;
    }
    for (auto _ : state) runScript(thread);
    delete thread;
}

void BM_Lua(benchmark::State& state, const Program* program) {
    lua_State* L = openLua();
    int chunk = loadLua(L, *program);
    if (chunk == LUA_NOREF) {
        state.SkipWithError("Lua program did not load");
        lua_close(L);
        return;
    }
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
        if (lua_pcall(L, 0, 1, 0) != LUA_OK) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
        lua_pop(L, 1);
    }
    lua_close(L);
}

// ---- results and memory --------------------------------------------------------------

std::string scriptResult(const Program& program) {
    YThread* thread = loadScript(program);
    if (!thread) return "(no script)";
    runScript(thread);
    int32_t index = theHeap.find(program.result, static_cast<int32_t>(std::strlen(program.result)));
    YVariable* v = theHeap.at(index);
    std::string result = v ? v->text() : "(no variable)";
    delete thread;
    return result;
}

std::string luaResult(const Program& program) {
    lua_State* L = openLua();
    std::string result = "(no Lua result)";
    int chunk = loadLua(L, program);
    if (chunk != LUA_NOREF) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
        if (lua_pcall(L, 0, 1, 0) == LUA_OK && lua_isstring(L, -1)) result = lua_tostring(L, -1);
        else if (lua_isstring(L, -1)) result = std::string("(error) ") + lua_tostring(L, -1);
    }
    lua_close(L);
    return result;
}

bool sameDigits(const std::string& a, const std::string& b, int digits) {
    char x[64], y[64];
    std::snprintf(x, sizeof x, "%.*g", digits, std::strtod(a.c_str(), nullptr));
    std::snprintf(y, sizeof y, "%.*g", digits, std::strtod(b.c_str(), nullptr));
    return std::strcmp(x, y) == 0;
}

// Every script gives its Lua twin's result; false after listing those that do not.
bool resultsMatch() {
    bool all = true;
    for (const Program& p : programs()) {
        std::string mine = scriptResult(p), theirs = luaResult(p);
        if (mine == theirs || (p.digits > 0 && sameDigits(mine, theirs, p.digits))) continue;
        std::fprintf(stderr, "%s: script gives \"%s\", Lua \"%s\"\n", p.name, mine.c_str(), theirs.c_str());
        all = false;
    }
    return all;
}

long residentKb() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Peak memory of one run in a child process, above what it held at the
// start, in kB (-1 on failure).
template <class F>
long peakKbOf(F&& run) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        long before = residentKb();
        run();
        struct rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        long grown = usage.ru_maxrss - before;
        ssize_t written = write(fds[1], &grown, sizeof grown);
        _exit(written == static_cast<ssize_t>(sizeof grown) ? 0 : 1);
    }
    close(fds[1]);
    long grown = -1;
    if (child < 0 || read(fds[0], &grown, sizeof grown) != static_cast<ssize_t>(sizeof grown)) grown = -1;
    close(fds[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    return grown;
}

// The peak memory line of one program; measured before anything else ran,
// so that neither side reuses memory the other freed.
std::string memoryLine(const char* name) {
    const Program* program = nullptr;
    for (const Program& p : programs())
        if (std::strcmp(p.name, name) == 0) program = &p;
    if (!program) return "";
    long script = peakKbOf([program] {
        if (YThread* t = loadScript(*program)) {
            runScript(t);
            delete t;
        }
    });
    long lua = peakKbOf([program] {
        lua_State* L = openLua();
        int chunk = loadLua(L, *program);
        if (chunk != LUA_NOREF) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
            lua_pcall(L, 0, 1, 0);
        }
        lua_close(L);
    });
    char line[160];
    std::snprintf(line, sizeof line, "peak memory of %s: script %.1f MB, Lua %.1f MB, ratio %.2f (target: at most 2.00)",
                  name, script / 1024.0, lua / 1024.0,
                  lua > 0 ? static_cast<double>(script) / static_cast<double>(lua) : 0.0);
    return line;
}

// Records the time per iteration of a finished run for the table.
class TableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            std::string name = run.benchmark_name();
            double perIteration = run.iterations > 0 ? run.real_accumulated_time / static_cast<double>(run.iterations) : 0;
            auto slash = name.find('/');
            std::string program = slash == std::string::npos ? name : name.substr(slash + 1);
            // With repetitions, the fastest one (the least disturbed by other load).
            if (run.run_type == Run::RT_Aggregate || perIteration <= 0) continue;
            auto keep = [perIteration](double& slot) { slot = slot > 0 ? std::min(slot, perIteration) : perIteration; };
            if (name.rfind("Script/", 0) == 0) keep(times()[program].script);
            else if (name.rfind("Lua/", 0) == 0) keep(times()[program].lua);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

int registerAll() {
    // BENCH_ITERATIONS=n runs every program n times (for instruction counts
    // under valgrind, which need the same work before and after a change).
    const char* fixed = std::getenv("BENCH_ITERATIONS");
    const long iterations = fixed ? std::atol(fixed) : 0;
    for (const Program& p : programs()) {
        auto* script = benchmark::RegisterBenchmark((std::string("Script/") + p.name).c_str(), BM_Script, &p)
                           ->Unit(benchmark::kMillisecond);
        auto* lua = benchmark::RegisterBenchmark((std::string("Lua/") + p.name).c_str(), BM_Lua, &p)
                        ->Unit(benchmark::kMillisecond);
        if (iterations > 0) {
            script->Iterations(iterations);
            lua->Iterations(iterations);
        }
    }
    return 0;
}
const int registered = registerAll();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const std::string memory = memoryLine("prime_sieve");
    if (!resultsMatch()) return 1;
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printTable();
    std::printf("\n%s\n", memory.c_str());
    benchmark::Shutdown();
    return 0;
}
