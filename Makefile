# Shortcuts over the scripts in scripts/.
.PHONY: all run test bench clean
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
