# The front door. CMake does the building; `make help` lists the targets.

PYTHON ?= python3
JOBS ?= $(shell nproc)
ONLY ?=
FUZZ_SECONDS ?= 300

BENCH_GROUPS := engine convert driver crypto keys tls json web
SOURCES = $(shell find src tests tools bench examples -name '*.h' -o -name '*.c' -o -name '*.cpp')
INTERPRETER = $(shell $(PYTHON) -c 'import sys; print(sys.executable)')

configure = cmake --preset $(1) --log-level=WARNING -DPython3_EXECUTABLE=$(INTERPRETER)
build = cmake --build build/$(1) --parallel $(JOBS)
ctest = ctest --test-dir build/$(1) --parallel $(JOBS) --output-on-failure --no-tests=error \
	$(if $(ONLY),--label-regex '^$(ONLY)$$')

.NOTPARALLEL:
.PHONY: all packages-demo packages-test packages-check demo test try-debian12 test-debian13 check check-format check-asan check-tsan check-fuzz check-pythons check-python
.PHONY: check-readme debug pytest coverage format tidy bench fuzz clean help

all: packages-test ## install what is missing and build into build/release (PYTHON=interpreter)
	$(call configure,release)
	$(call build,release)

# What each command needs of Debian's packages: the demo's, then the tests', then the checks'.
packages-demo packages-test packages-check:
	@scripts/install-packages.sh $(@:packages-%=%)

# The demo's configuration looks for no peer of the tests or benchmarks, which its level lacks. It
# has a folder of its own, so that neither build undoes the other.
demo: packages-demo ## build the module into build/demo and run examples/demo.py on an embedded database
	$(call configure,demo)
	$(call build,demo) --target xelvantis gds
	@# The README's first try, on the module of the build folder.
	@rm -rf build/demo/engine && scripts/firebird.sh root build/demo/engine
	@export FIREBIRD=$$PWD/build/demo/engine FIREBIRD_LOCK=$$PWD/build/demo/engine LD_LIBRARY_PATH=$$PWD/build/demo/lib && \
		scripts/firebird.sh create build/demo/engine/demo.gdb && \
		PYTHONPATH=build/demo/lib $(INTERPRETER) examples/demo.py build/demo/engine/demo.gdb

test: all ## run every test (ONLY=label for one folder)
	@scripts/firebird.sh unpack
	$(call ctest,release)

# A new user with sudo, in a throwaway copy of a bare Debian root, on a clone of the commit.
try-debian12: ## as root: make demo and the README's venv line and first try, on a fresh Debian 12
	@scripts/install-packages.sh --only debootstrap
	@JOBS=$(JOBS) scripts/fresh.sh bookworm demo first-try

test-debian13: ## as root: the same, then make test, on a fresh Debian 13 and its Firebird 4
	@scripts/install-packages.sh --only debootstrap
	@JOBS=$(JOBS) scripts/fresh.sh trixie demo first-try test

check: check-format tidy check-asan check-tsan check-fuzz check-pythons check-readme ## the layout, tidy, the sanitizers, the fuzz targets, other Pythons, the README's first try

check-readme: demo
	@scripts/first-try.sh

check-format: packages-check
	@clang-format --dry-run --Werror $(SOURCES)

# The sanitizers' own allocators (GCC 12's) take locks that a fork can leave held in the child, where
# a child of the tests of forks while threads sign, make or lock the library's values of the process
# or set paths on JSON nodes then waits for ever.
# Those run in the plain builds; the sanitizers check the child's locks with the tests that fork
# while a thread holds one, or that fork from a process of one thread.
forks_while_threads_work = --exclude-regex \
	'^(Key\.ServesTheForksOfAProcessWhoseThreadsSign|FirstUse\.ServesTheForksOfAProcess.*|Tree\.AChildForkedWhileAThreadSetsPathsKeepsThemAndSetsItsOwn)$$'

check-asan: packages-check
	$(call configure,asan)
	$(call build,asan) --target test-programs
	$(call ctest,asan) $(forks_while_threads_work)

check-tsan: packages-check
	$(call configure,tsan)
	$(call build,tsan) --target thread-tests
	$(call ctest,tsan) --tests-regex Thread $(forks_while_threads_work)

# Every fuzz target builds, and runs a few seconds on its seeds.
check-fuzz: FUZZ_SECONDS = 5
check-fuzz: fuzz

check-pythons: packages-check
	@pythons=$$(scripts/other-pythons.sh) && for python in $$pythons; do \
		$(MAKE) check-python PYTHON=$$python || exit; \
	done

check-python: VARIANT = python-$(shell $(PYTHON) -c 'import sys; print("%d.%d" % sys.version_info[:2])')
check-python: ONLY = python
check-python:
	$(call configure,release) -B build/$(VARIANT)
	$(call build,$(VARIANT)) --target python-tests
	$(call ctest,$(VARIANT))

# The programs that hold the tests of T's suite (T=Suite.Name, or Prefix/Suite.Name of a
# parameterised one): each directory of tests/ is one program, named for it.
suite = $(lastword $(subst /, ,$(firstword $(subst ., ,$(T)))))
suite_start = ^(TYPED_)?TEST(_F|_P)?[(]$(suite),
test_programs = $(sort $(patsubst python-test,python-converters-test,$(foreach file,\
	$(shell grep -rlE '$(suite_start)' tests --include='*_test.cpp'),\
	$(subst /,-,$(patsubst tests/%/,%,$(dir $(file))))-test)))

debug: packages-test ## build without optimisation into build/debug, for a debugger (T=Suite.Name: build and run that test alone)
	$(call configure,debug)
ifeq ($(T),)
	$(call build,debug)
else
	$(if $(test_programs),,$(error No test of tests/ is of the suite "$(suite)"))
	$(call build,debug) --target $(test_programs)
	ctest --test-dir build/debug --output-on-failure --no-tests=error --tests-regex '^$(T)'
endif

# The stand-in client of one Python test: libgds.so (CLIENT=current) or libgds-classic.so.
pytest_client = $(or $(if $(filter current,$(CLIENT)),gds),$(if $(filter classic,$(CLIENT)),gds-classic),\
	$(error CLIENT is current or classic, not "$(CLIENT)"))

pytest: CLIENT ?= current
pytest: packages-test ## one Python test on a private engine (T=test_cursor.ExecuteTest.test_x CLIENT=current|classic)
	$(if $(T),,$(error T names the test, as in T=test_cursor.ExecuteTest.test_bad_statements))
	$(call configure,release)
	$(call build,release) --target xelvantis $(pytest_client)
	@cd tests/python && PYTHONPATH=$(CURDIR)/build/release/lib PYTHONDONTWRITEBYTECODE=1 PYTHONDEVMODE=1 \
		OPENSSL_CONF=$(CURDIR)/tests/support/openssl.cnf \
		XELVANTIS_CLIENT=$(CURDIR)/build/release/lib/lib$(pytest_client).so \
		$(CURDIR)/scripts/firebird.sh run $(INTERPRETER) -m unittest -v $(T)

coverage: packages-test ## run the tests (ONLY=label) in build/coverage and report the lines of src/ they ran
	@scripts/install-packages.sh --only gcovr
	$(call configure,coverage)
	$(call build,coverage)
	@scripts/firebird.sh unpack
	$(call ctest,coverage)
	@mkdir -p build/coverage/report
	gcovr --root . --object-directory build/coverage --filter src/ --print-summary \
		--exclude-directories 'build/coverage/CMakeFiles/[0-9.]+' \
		--html-details build/coverage/report/index.html
	@echo "The report: build/coverage/report/index.html"

format: packages-check ## lay out the sources with clang-format
	@clang-format -i $(SOURCES)

tidy: packages-check ## clang-tidy over what changed in src/, tools/, tests/, bench/ and examples/ since the last tag or tidy setting (ALL=1: all)
	$(call configure,release)
	@scripts/tidy.sh $(JOBS) $(if $(ALL),all)

bench: all ## time ours against a peer (ONLY=group for one group); fails when a figure misses its goal
	@results=$$(mktemp) && trap 'rm -f "$$results" "$$results.failed"' EXIT && \
	for group in $(or $(ONLY),$(BENCH_GROUPS)); do \
		{ $(call build,release) --target run-bench-$$group -- --quiet || touch "$$results.failed"; } | \
			tee -a "$$results"; \
		[ ! -e "$$results.failed" ] || exit 1; \
	done && awk -f scripts/bench-goals.awk "$$results"

fuzz: packages-check ## fuzz each reader of outside bytes (ONLY=target, FUZZ_SECONDS=300)
	$(call configure,fuzz)
	scripts/fuzz.sh $(FUZZ_SECONDS) $(JOBS) $(ONLY)

clean: ## remove the build folder
	rm -rf build

help: ## list the targets
	@sed -n 's/^\([a-z0-9-]*\):.*## /\1\t/p' Makefile | expand -t 16
