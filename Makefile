# Drives CMake; every rule here is a thin wrapper around a CMake build folder.
# `make help` lists the rules.
MAKEFLAGS += --no-print-directory
BUILD    ?= build
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX   ?= /usr/local
CMAKE    := cmake
NEED     := sh .ci/packages
WERROR   ?= OFF
# The longest a test may run when it has no limit of its own (every test
# CMake makes has one): a backstop, so that a run always ends.
TEST_TIMEOUT ?= 600
CTEST    := ctest --output-on-failure --timeout $(TEST_TIMEOUT) -j $(JOBS)
# The one line per missing tool whose tests were skipped.
SKIPPED  := sh tests/support/skipped.sh

.PHONY: all build run test sanitize fuzz bench install clean help

all: build

build:
	@$(NEED) build
	@$(CMAKE) -S . -B $(BUILD) -DBC_WERROR=$(WERROR) >/dev/null
	@$(CMAKE) --build $(BUILD) --target bulls-and-cows -j $(JOBS)

run: build
	@./$(BUILD)/bulls-and-cows

test:
	@$(NEED) test
	@$(CMAKE) -S . -B $(BUILD) -DBC_TESTS=ON -DBC_WERROR=$(WERROR) >/dev/null
	@$(CMAKE) --build $(BUILD) -j $(JOBS)
	@status=0; $(CTEST) --test-dir $(BUILD) || status=$$?; \
	  $(SKIPPED) $(BUILD)/test-run; exit $$status

sanitize:
	@$(NEED) sanitize
	@CXX=clang++ CC=clang $(CMAKE) -S . -B build-sanitize -DBC_TESTS=ON \
	  -DBC_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=Debug -DBC_WERROR=$(WERROR) >/dev/null
	@$(CMAKE) --build build-sanitize -j $(JOBS)
	@status=0; $(CTEST) --test-dir build-sanitize || status=$$?; \
	  $(SKIPPED) build-sanitize/test-run; exit $$status

FUZZ_SECONDS ?= 120
FUZZ_ARGS    ?= -max_total_time=$(FUZZ_SECONDS)
fuzz:
	@$(NEED) fuzz
	@CXX=clang++ CC=clang $(CMAKE) -S . -B build-fuzz -DBC_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DBC_WERROR=$(WERROR) >/dev/null
	@$(CMAKE) --build build-fuzz -j $(JOBS)
	@sh fuzz/run.sh build-fuzz $(FUZZ_ARGS)

# The stream rows compare the game as `make` builds it and the Release build
# with their floors; PGO=1 adds a build with profile-guided optimisation.
PGO ?=
bench:
	@$(NEED) bench
	@$(CMAKE) -S . -B build-bench -DBC_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
	@$(CMAKE) --build build-bench -j $(JOBS)
	@$(CMAKE) -S . -B build-bench-default >/dev/null
	@$(CMAKE) --build build-bench-default --target bulls-and-cows -j $(JOBS)
	@if [ -n "$(PGO)" ]; then JOBS=$(JOBS) sh bench/pgo.sh build-bench-pgo; fi
	@sh bench/run.sh build-bench build-bench-default $(if $(PGO),build-bench-pgo)

# Stripped, as a user installs it; a packager's own `cmake --install` keeps
# the symbols for its debug package.
install: build
	@DESTDIR=$(DESTDIR) $(CMAKE) --install $(BUILD) --prefix $(PREFIX) --strip

clean:
	@rm -rf $(BUILD) build-sanitize build-fuzz build-bench build-bench-default build-bench-pgo

help:
	@echo "make             build the game as $(BUILD)/bulls-and-cows"
	@echo "make run         build and play"
	@echo "make test        build and run every test"
	@echo "make sanitize    the tests with the address and undefined-behaviour sanitizers (clang)"
	@echo "make fuzz        build the fuzz targets and run each for FUZZ_SECONDS (120)"
	@echo "make bench       the benchmarks: the default and the Release build (PGO=1 adds one)"
	@echo "make install     install, stripped, under DESTDIR and PREFIX ($(PREFIX))"
	@echo "make clean       remove every build folder"
