# The two commands of the README: `make run` and `make test`.
# Both install what is missing (Debian 12), configure and build.

BUILD      ?= build
TESTBUILD  ?= build-test
JOBS       ?= $(shell nproc)
DEMO_HOME  ?= $(CURDIR)/$(BUILD)/demo-home

.PHONY: run test deps build build-test bench clean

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

clean:
	rm -rf $(BUILD) $(TESTBUILD) build-bench
