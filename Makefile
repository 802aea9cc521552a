# Ondrel: the commands the README gives.
PRESET ?= ci

# Let ccache reuse objects between clones in different folders (CI clones afresh).
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= 1

.PHONY: test build deps configure bench clean

deps:
	scripts/install-deps

configure: deps
	cmake --preset $(PRESET)

build: configure
	cmake --build --preset $(PRESET)

# As many tests at once as there are cores: the suites are independent processes.
JOBS ?= $(shell nproc)

test: build
	ctest --preset $(PRESET) -j $(JOBS)

bench:
	$(MAKE) build PRESET=release
	for b in build/release/bench/*_bench; do "$$b"; done

clean:
	rm -rf build
