// The same small programs in the script language and in Lua 5.4, side by
// side. Scripts run in run-on mode ("yield" with a word that is not two
// characters long). At the end a table gives each script's time as a ratio
// to Lua's (target: at most 2).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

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
    const char* lua;
};

// Counted loops are 16-bit in the script language: loops of a million run
// as 1000 x 1000.
const Program kPrograms[] = {
    {"sum_1_to_1e6",
     "yield fast\ns= 0\nn= 0\nfor j 1 1000\n[\nfor k 1 1000\n[\nn= n+1\ns= s+n\n]\n]\n",
     "local s, n = 0, 0\nfor j = 1, 1000 do for k = 1, 1000 do n = n + 1; s = s + n end end\nreturn s\n"},
    {"nested_double_arith",
     "yield fast\nx= 0.5\nfor i 1 300\n[\nfor j 1 300\n[\nx= x*0.999+0.25\n]\n]\n",
     "local x = 0.5\nfor i = 1, 300 do for j = 1, 300 do x = x * 0.999 + 0.25 end end\nreturn x\n"},
    {"procedure_calls",
     "yield fast\nr= 0\nfor i 1 100\n[\nfor j 1 1000\n[\ncall add j 2\n]\n]\nprocedure add a b\n[\nr= a+b\n]\n",
     "local r = 0\nlocal function add(a, b) r = a + b end\n"
     "for i = 1, 100 do for j = 1, 1000 do add(j, 2) end end\nreturn r\n"},
    {"text_concat_substr",
     "yield fast\nfor i 1 100\n[\nfor j 1 1000\n[\nt= 'abc'+j\nu= t|2|3\n]\n]\n",
     "local t, u\nfor i = 1, 100 do for j = 1, 1000 do t = 'abc' .. j; u = string.sub(t, 2, 4) end end\n"
     "return u\n"},
    {"array_element_reads",
     "yield fast\na=[ 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20\nv= 0\nfor r 1 5000\n[\nfor i 1 20\n[\nv= a.i\n]\n]\n",
     "local a = {}\nfor i = 1, 20 do a[i] = tostring(i) end\nlocal v\n"
     "for r = 1, 5000 do for i = 1, 20 do v = a[i] end end\nreturn v\n"},
    {"property_get_set",
     "yield fast\no= BenchThing\nfor i 1 100\n[\nfor j 1 1000\n[\nset o value j\nget o value v\n]\n]\n",
     "local o = thing.new()\nlocal v\nfor i = 1, 100 do for j = 1, 1000 do o:set(j); v = o:get() end end\n"
     "return v\n"},
};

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
    std::printf("\n%-24s %14s %14s %8s\n", "program", "script ms", "lua ms", "ratio");
    for (const auto& [name, t] : times()) {
        double ratio = t.lua > 0 ? t.script / t.lua : 0;
        std::printf("%-24s %14.3f %14.3f %8.2f\n", name.c_str(), t.script * 1e3, t.lua * 1e3, ratio);
    }
    std::printf("(target: ratio at most 2.00)\n");
}

int noAlert(const char* text) {
    std::fprintf(stderr, "alert: %s\n", text);
    return 1;
}

void BM_Script(benchmark::State& state, const Program* program) {
    YThread::alert = noAlert;
    std::string text = crlf(program->script);
    QXIStreamMem stream(static_cast<int32_t>(text.size()), text.data());
    auto* thread = new YThread(&stream);
    if (!thread->loaded) {
        state.SkipWithError("script did not compile");
        delete thread;
        return;
    }
    for (auto _ : state) {
        thread->pc = 0;
        thread->sp = 0;
        thread->loopTop = -1;
        thread->status = kStatusStep;
        thread->running = 1;
        do {
            thread->run();
        } while (thread->pc < thread->cellCount && thread->running);
    }
    delete thread;
}

void BM_Lua(benchmark::State& state, const Program* program) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_newtable(L);
    lua_pushcfunction(L, luaThingNew);
    lua_setfield(L, -2, "new");
    lua_setglobal(L, "thing");
    if (luaL_loadstring(L, program->lua) != LUA_OK) {
        state.SkipWithError(lua_tostring(L, -1));
        lua_close(L);
        return;
    }
    int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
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

// Records the mean time per iteration of a finished run for the table.
class TableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            std::string name = run.benchmark_name();
            double perIteration = run.iterations > 0 ? run.real_accumulated_time / static_cast<double>(run.iterations) : 0;
            auto slash = name.find('/');
            std::string program = slash == std::string::npos ? name : name.substr(slash + 1);
            if (name.rfind("Script/", 0) == 0) times()[program].script = perIteration;
            else if (name.rfind("Lua/", 0) == 0) times()[program].lua = perIteration;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

int registerAll() {
    for (const Program& p : kPrograms) {
        benchmark::RegisterBenchmark((std::string("Script/") + p.name).c_str(), BM_Script, &p)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("Lua/") + p.name).c_str(), BM_Lua, &p)->Unit(benchmark::kMillisecond);
    }
    return 0;
}
const int registered = registerAll();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printTable();
    benchmark::Shutdown();
    return 0;
}
