# Two commands do everything: `make run` and `make test`.
JOBS ?= $(shell nproc)
BUILD ?= build
DISC ?= $(BUILD)/disc

.PHONY: all deps release release-tests debug asan fuzz-build run test fuzz bench clean sample-disc

all: release

deps:
	@scripts/install-deps.sh

$(BUILD)/release/build.ninja: | deps
	cmake -S . -B $(BUILD)/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRUMELOS_TESTS=OFF
$(BUILD)/release-tests/build.ninja: | deps
	cmake -S . -B $(BUILD)/release-tests -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRUMELOS_BENCH=OFF
$(BUILD)/debug/build.ninja: | deps
	cmake -S . -B $(BUILD)/debug -G Ninja -DCMAKE_BUILD_TYPE=Debug
$(BUILD)/asan/build.ninja: | deps
	cmake -S . -B $(BUILD)/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRUMELOS_SANITIZE=ON -DBRUMELOS_BENCH=OFF
$(BUILD)/fuzz/build.ninja: | deps
	cmake -S . -B $(BUILD)/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DBRUMELOS_FUZZ=ON -DBRUMELOS_TESTS=OFF -DBRUMELOS_BENCH=OFF

release: deps $(BUILD)/release/build.ninja
	cmake --build $(BUILD)/release -j $(JOBS)
release-tests: deps $(BUILD)/release-tests/build.ninja
	cmake --build $(BUILD)/release-tests -j $(JOBS)
debug: deps $(BUILD)/debug/build.ninja
	cmake --build $(BUILD)/debug -j $(JOBS)
asan: deps $(BUILD)/asan/build.ninja
	cmake --build $(BUILD)/asan -j $(JOBS)
fuzz-build: deps $(BUILD)/fuzz/build.ninja
	cmake --build $(BUILD)/fuzz -j $(JOBS)

sample-disc: release
	scripts/make-sample-disc.sh $(BUILD)/release $(DISC)

run: sample-disc
	scripts/run-game.sh $(BUILD)/release $(DISC)

# The whole suite on the sanitizer build and again on an optimised build
# (faults only optimised code shows), real-backend tests under Xvfb, then a
# short run of every fuzz target. The real-window tests take turns at one
# lock, so a test's time includes its wait for the turn.
test: asan release-tests fuzz-build
	cd $(BUILD)/asan && xvfb-run -a -s "-screen 0 1024x768x24" \
	  ctest --output-on-failure -j $(JOBS) --timeout 600
	cd $(BUILD)/release-tests && xvfb-run -a -s "-screen 0 1024x768x24" \
	  ctest --output-on-failure -j $(JOBS) --timeout 600
	scripts/run-fuzzers.sh $(BUILD)/fuzz

fuzz: fuzz-build
	FUZZ_SECONDS=60 scripts/run-fuzzers.sh $(BUILD)/fuzz

bench: release
	scripts/run-benchmarks.sh $(BUILD)/release

clean:
	rm -rf $(BUILD)
