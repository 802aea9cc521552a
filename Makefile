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

test: build
	ctest --preset $(PRESET)

bench:
	$(MAKE) build PRESET=release
	for b in build/release/bench/*_bench; do "$$b"; done

clean:
	rm -rf build
