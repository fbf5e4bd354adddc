# make run  : install what is missing, build, start the editor on a sample file
# make test : install what is missing, build, run every test
# make install [PREFIX=/usr/local] [DESTDIR=...] : build, then install
# make package : build, then the Debian package in $(BUILD)
# make bench-lightness : window, idle, CPU and memory beside the native editors
#                        installed (needs an X display, e.g. under xvfb-run)
# make bench-latency : typed keys to screen, CPU per key and memory beside the
#                      native editors installed (starts its own Xvfb)
# make bench-longlines : a 2.4 MB line and a 20 MB one-line JSON opened,
#                        typed into, saved and searched, beside the native
#                        editors installed (starts its own Xvfb)
# make fuzz : install clang, build the fuzz targets of tests/fuzz in
#             $(FUZZ_BUILD) and run each for FUZZ_SECONDS
#             (make test replays their corpora, under any compiler)
BUILD ?= build
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)
FILE ?= $(CURDIR)/tests/data/editor/sample.js
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 30

.PHONY: all deps configure build run test fuzz bench bench-lightness bench-latency bench-longlines install package clean

all: build

deps:
	./tools/install-deps

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/zarnik-edit $(FILE)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 900

fuzz:
	./tools/install-deps --fuzz
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD) -DZARNIK_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	./tools/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS)

install: build
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)

package: build
	cd $(BUILD) && cpack --config CPackConfig.cmake

bench: build
	$(BUILD)/bench/bench_codeeditor

bench-lightness: build
	bench/measure-lightness.sh $(BUILD)

bench-latency: build
	bench/measure-latency.sh $(BUILD)

bench-longlines: build
	bench/measure-longlines.sh $(BUILD)

clean:
	rm -rf $(BUILD)
