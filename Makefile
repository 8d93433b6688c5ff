# Shortcuts over the scripts in scripts/.
.PHONY: all run test bench clean digraph-exceptions detect-lexicon detect-samples check-generated
all:
	./scripts/build
run:
	./scripts/run
test:
	./scripts/test
bench:
	bench/ratios
clean:
	rm -rf build

# The generated data, remade from Debian's hunspell-sr (apt-get install
# hunspell-sr); the results are committed, so a build needs no dictionary.
digraph-exceptions:
	scripts/make-digraph-exceptions
detect-lexicon:
	scripts/make-detect-lexicon
detect-samples:
	scripts/make-detect-samples
check-generated:
	scripts/make-digraph-exceptions --check
	scripts/make-detect-lexicon --check
