# The two commands of the README: `make run` and `make test`.
# Both install what is missing (Debian 12), configure and build.

BUILD      ?= build
TESTBUILD  ?= build-test
JOBS       ?= $(shell nproc)
DEMO_HOME  ?= $(CURDIR)/$(BUILD)/demo-home

FUZZ_SECONDS ?= 60

.PHONY: run test deps build build-test bench fuzz clean

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZALKOR_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash scripts/run-demo.sh $(BUILD) "$(DEMO_HOME)"

build-test: deps
	cmake -S . -B $(TESTBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZALKOR_SANITIZE=ON -DZALKOR_TESTS=ON
	cmake --build $(TESTBUILD) -j $(JOBS)

test: build-test
	@bash scripts/run-tests.sh $(TESTBUILD)

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZALKOR_TESTS=OFF -DZALKOR_BENCH=ON
	cmake --build build-bench -j $(JOBS)

# Long coverage-guided runs of the fuzz targets with clang's libFuzzer
# (FUZZ_SECONDS each); the test build runs the same targets for a few seconds.
fuzz: deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DZALKOR_FUZZ=ON -DZALKOR_TESTS=ON
	cmake --build build-fuzz -j $(JOBS) --target fuzz_targets
	@bash scripts/run-fuzz.sh build-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(TESTBUILD) build-bench build-fuzz
