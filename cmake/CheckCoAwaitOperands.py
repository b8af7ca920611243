#!/usr/bin/env python3
"""Fails on a co_await whose statement makes a lambda or a braced temporary.

g++ 12 destroys an aggregate or a closure made inside a co_await expression twice: the second
destructor drops a reference that was never taken, and a QString shared with the caller is freed
while still in use (a use-after-free under AddressSanitizer, "malloc(): unaligned tcache chunk
detected" without it). Naming it first is safe:

    auto lookup = [client = m_client] { return client; };
    co_await prepareOnWorker(std::move(lookup));

Usage:
    CheckCoAwaitOperands.py <folder or file>...   scan, print each finding, exit 1 if any
    CheckCoAwaitOperands.py --self-test           check the scanner on known cases first

What a scan of the text cannot see, and so does not catch: an aggregate made with parentheses
(C++20, `Pair(a, b)` of a struct without constructors) and a temporary made inside a macro. It
flags every braced temporary, also those of classes with constructors or of trivial types,
which g++ handles correctly: naming them first costs nothing.
"""

import os
import re
import sys

SOURCE_SUFFIXES = (".cpp", ".h", ".hpp", ".cc")

_TOKEN = re.compile(
    r"""
    (?P<space>\s+)
  | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<raw>(?:u8|u|U|L)?R"(?P<delim>[^()\\\s]{0,16})\(.*?\)(?P=delim)")
  | (?P<string>(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*")
  | (?P<char>(?:u8|u|U|L)?'(?:\\.|[^'\\\n])+')
  | (?P<number>\.?[0-9](?:[eEpP][+-]|'[0-9a-zA-Z_]|[0-9a-zA-Z_.])*)
  | (?P<name>[A-Za-z_][A-Za-z0-9_]*)
  | (?P<punct>::|->|.)
    """,
    re.VERBOSE | re.DOTALL,
)

_OPENERS = {"(": ")", "[": "]", "{": "}"}
_CLOSERS = {")", "]", "}"}
# A brace after one of these opens a block, not a braced temporary.
_BLOCK_KEYWORDS = {"else", "do", "try"}


class Token:
    __slots__ = ("text", "line", "kind", "match", "parent")

    def __init__(self, text, line, kind):
        self.text = text
        self.line = line
        self.kind = kind
        self.match = None  # index of the matching bracket
        self.parent = None  # index of the innermost bracket around this token


def _without_directives(text):
    """Blanks preprocessor lines (and their continuations), keeping the line count."""
    out = []
    continued = False
    for line in text.split("\n"):
        if continued or line.lstrip().startswith("#"):
            continued = line.endswith("\\")
            out.append("")
        else:
            out.append(line)
    return "\n".join(out)


def tokenize(text):
    text = _without_directives(text)
    tokens = []
    line = 1
    pos = 0
    while pos < len(text):
        m = _TOKEN.match(text, pos)
        kind = m.lastgroup if m.lastgroup != "delim" else "raw"
        value = m.group(0)
        if kind not in ("space", "comment"):
            tokens.append(Token(value, line, kind))
        line += value.count("\n")
        pos = m.end()
    return tokens


def _match_brackets(tokens):
    stack = []
    for i, token in enumerate(tokens):
        token.parent = stack[-1] if stack else None
        if token.kind != "punct":
            continue
        if token.text in _OPENERS:
            stack.append(i)
        elif token.text in _CLOSERS and stack and _OPENERS[tokens[stack[-1]].text] == token.text:
            opener = stack.pop()
            tokens[opener].match = i
            token.match = opener
            token.parent = stack[-1] if stack else None


def _is_lambda_introducer(tokens, i):
    if tokens[i].text != "[":
        return False
    before = tokens[i - 1] if i > 0 else None
    after = tokens[i + 1] if i + 1 < len(tokens) else None
    if (after and after.text == "[") or (before and before.text == "["):
        return False  # an attribute, [[...]]
    if before is None:
        return True
    # After a name, a literal or a closing bracket it subscripts.
    return not (before.kind in ("name", "number", "string", "raw", "char") or before.text in (")", "]"))


def _opens_block(tokens, i):
    before = tokens[i - 1] if i > 0 else None
    return before is None or before.text in (")", ";", "{", "}", ":") or before.text in _BLOCK_KEYWORDS


def _statement(tokens, i):
    """The first and last index of the statement that holds tokens[i]: its siblings inside the
    innermost enclosing brace, from the last `;` or block before it to the next `;` or block."""
    body = tokens[i].parent
    while body is not None and tokens[body].text != "{":
        body = tokens[body].parent

    start = i
    k = i - 1
    while k >= 0 and k != body:
        token = tokens[k]
        if token.text in _CLOSERS and token.match is not None and tokens[token.match].parent == body:
            if token.text == "}" and _opens_block(tokens, token.match):
                break
            k = token.match
        elif token.parent == body and token.text == ";":
            break
        start = k
        k -= 1

    end = i
    k = i + 1
    while k < len(tokens):
        token = tokens[k]
        if body is not None and k == tokens[body].match:
            break
        if token.parent == body and token.text == ";":
            end = k
            break
        if token.parent == body and token.text == "{" and _opens_block(tokens, k):
            break
        if token.text in _OPENERS and token.match is not None:
            k = token.match
        end = k
        k += 1
    return start, end


def findings(text):
    """(line, what) for each co_await statement that makes a lambda or a braced temporary."""
    tokens = tokenize(text)
    _match_brackets(tokens)
    found = []
    seen = set()
    for i, token in enumerate(tokens):
        if token.kind != "name" or token.text != "co_await":
            continue
        start, end = _statement(tokens, i)
        if (start, end) in seen:
            continue
        seen.add((start, end))
        lambdas = [k for k in range(start, end + 1) if _is_lambda_introducer(tokens, k)]
        # A lambda's body is part of the lambda; the braces that are left are temporaries.
        bodies = set()
        for k in lambdas:
            j = tokens[k].match
            while j is not None and j + 1 <= end:
                j += 1
                if tokens[j].text == "{":
                    bodies.add(j)
                    break
                if tokens[j].text in _OPENERS and tokens[j].match is not None:
                    j = tokens[j].match
        braces = [k for k in range(start, end + 1)
                  if tokens[k].text == "{" and tokens[k].kind == "punct" and k not in bodies]
        # A body inside a lambda (its own statements) is the lambda's, already counted.
        inside_lambda = set()
        for b in bodies:
            inside_lambda.update(range(b, (tokens[b].match or b) + 1))
        braces = [k for k in braces if k not in inside_lambda]
        what = []
        if lambdas:
            what.append("a lambda")
        if braces:
            what.append("a braced temporary")
        if what:
            found.append((token.line, " and ".join(what)))
    return found


def _explanation():
    return ("g++ 12 destroys a lambda or an aggregate made inside a co_await expression twice, which "
            "frees what its captures or members share (a QString still in use). Name it first: "
            "`auto work = [...] { ... }; co_await run(std::move(work));` or `const QVariantList none; "
            "co_await request(name, none, ...);`.")


def scan(paths):
    count = 0
    for root in paths:
        files = [root] if not os.path.isdir(root) else sorted(
            os.path.join(folder, name)
            for folder, _, names in os.walk(root)
            for name in names if name.endswith(SOURCE_SUFFIXES))
        for path in files:
            with open(path, encoding="utf-8") as source:
                text = source.read()
            if "co_await" not in text:
                continue
            for line, what in findings(text):
                print(f"{path}:{line}: co_await over {what}")
                count += 1
    return count


# (name, source, lines expected to be flagged)
SELF_TEST_CASES = [
    ("lambda capture in the awaited call",
     "QCoro::Task<> f() {\n    co_await prepareOnWorker([client = m_client] { return client; });\n}\n", [2]),
    ("empty braces for a by-value parameter",
     "QCoro::Task<> f() {\n    const auto session = co_await request(createSession, {}, sessionOptions, answerTimeout);\n}\n", [2]),
    ("braced aggregate awaiter",
     "QCoro::Task<> f() {\n    co_await OutcomeAwaiter{running.get()};\n}\n", [2]),
    ("lambda in a later argument, across lines",
     "QCoro::Task<> f() {\n    const auto r = co_await perform(key,\n        [=]() -> QCoro::Task<int> {\n"
     "            co_return 1;\n        });\n}\n", [2]),
    ("braced temporary elsewhere in the statement",
     "QCoro::Task<> f() {\n    g(Holder{s}, co_await x());\n}\n", [2]),
    ("condition of an if",
     "QCoro::Task<> f() {\n    if (!co_await take(Holder{s})) {\n        return;\n    }\n}\n", [2]),
    ("named first",
     "QCoro::Task<> f() {\n    auto lookup = [client = m_client] { return client; };\n"
     "    co_await prepareOnWorker(std::move(lookup));\n    const QVariantList none;\n"
     "    co_await request(name, none, options);\n}\n", []),
    ("plain calls, temporaries with parentheses, subscripts, attributes",
     "QCoro::Task<> f() {\n    co_await api::MemoriesApi(requests).memories(u\"user\"_s, list[0], 3);\n"
     "    [[maybe_unused]] auto x = co_await g(QString(s), m[1][2]);\n    co_return co_await h();\n}\n", []),
    ("blocks before and after are other statements",
     "QCoro::Task<> f() {\n    if (a) {\n        auto w = [] { return 1; };\n    }\n    co_await x;\n"
     "    for (auto y : ys) {\n        z(Holder{y});\n    }\n}\n", []),
    ("a co_await inside a named lambda's body",
     "void f() {\n    const auto work = [self]() -> QCoro::Task<int> {\n        co_await g(self);\n"
     "        co_return 1;\n    };\n}\n", []),
    ("a lambda whose body awaits, itself awaited",
     "QCoro::Task<> f() {\n    co_await run([self]() -> QCoro::Task<> {\n        co_await g(self);\n    }());\n}\n", [2]),
    ("comments, strings and directives are not code",
     "QCoro::Task<> f() {\n    // co_await g([x] {});\n    co_await g(\"{[x]}\", '{');\n"
     "#define AWAIT(x) co_await g({x})\n    co_await h(1'000);\n}\n", []),
]


def self_test():
    failures = 0
    for name, source, expected in SELF_TEST_CASES:
        lines = [line for line, _ in findings(source)]
        if lines != expected:
            print(f"self-test '{name}': flagged lines {lines}, expected {expected}")
            failures += 1
    return failures


def main(argv):
    if not argv:
        print(__doc__)
        return 2
    if argv[0] == "--self-test":
        if self_test():
            print("The co_await scanner no longer sees what it must; fix it before trusting a clean scan.")
            return 1
        argv = argv[1:]
        if not argv:
            return 0
    count = scan(argv)
    if count:
        print(f"{count} co_await statement(s) make a lambda or a braced temporary. " + _explanation())
        return 1
    print("No co_await statement makes a lambda or a braced temporary.")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
