#!/usr/bin/env python3
"""Builds the parse tables of the shading-language grammar.

Runs bison on tools/QvslGrammar.y, reads its XML automaton report and writes
Libraries/Effects/Source/Parser/QvslGrammarTables.cpp, the table source the
push-parser engine reads. The build never runs this script: the generated
source is committed. With --check the script writes nothing and exits with 1
when the committed source differs from what the grammar gives now.

Table encoding (shared with QvslGrammarTables.h):
  action numbers: 0 .. states-1 shift to that state; states .. states+rules-1
  reduce by rule (action - states); states+rules is the error action,
  states+rules+1 accepts the input.
  Every state has a default action: its most frequent reduction (never the
  start rule, which reduces only on the end of input), or error.
  The actions that differ from it are packed into one table by row
  displacement: the action of state s on terminal t is action[shiftOffset[s]+t]
  when that slot's lookahead entry holds t, otherwise the default.
  Gotos are packed the same way without a check: after a reduction to the
  nonterminal of index n the new state is gotoTable[gotoOffset[s]+n].
"""

import argparse
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
GRAMMAR = os.path.join(HERE, "QvslGrammar.y")
OUTPUT = os.path.join(ROOT, "Libraries", "Effects", "Source", "Parser", "QvslGrammarTables.cpp")

FIRST_NONTERMINAL_CODE = 93  # 92 is left free: the grammar has no error symbol
NO_OFFSET = -32768
NO_TERMINAL = 255


def fail(message):
    sys.stderr.write("GenerateQvslTables: %s\n" % message)
    sys.exit(2)


def check_rule_comments(grammar_text, rule_count):
    """Every alternative in the grammar carries its number as /* N */; they
    must run 0, 1, 2, ... in the order bison numbers the rules."""
    numbers = []
    for line in grammar_text.splitlines():
        stripped = line.rstrip()
        if stripped.endswith("*/") and "/*" in stripped:
            inner = stripped[stripped.rindex("/*") + 2:-2].strip()
            if inner.isdigit():
                numbers.append(int(inner))
    if numbers != list(range(rule_count)):
        fail("rule number comments in %s do not run 0..%d in order" % (GRAMMAR, rule_count - 1))


def run_bison(directory, bison):
    report = os.path.join(directory, "grammar.xml")
    command = [bison, "-Wno-other", "-x" + report, "-o", os.path.join(directory, "grammar.c"), GRAMMAR]
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        fail("bison failed:\n" + result.stdout + result.stderr)
    return ElementTree.parse(report).getroot()


def read_automaton(root):
    terminals = {}  # bison name -> token code
    for terminal in root.find("grammar/terminals"):
        if terminal.get("name") == "error":
            continue
        terminals[terminal.get("name")] = int(terminal.get("token-number"))
    nonterminals = {}  # bison name -> index from 0
    for nonterminal in root.find("grammar/nonterminals"):
        name = nonterminal.get("name")
        if name == "$accept":
            continue
        nonterminals[name] = len(nonterminals)

    rules = []  # (lhs index, rhs length, text), in the grammar's own numbering
    for rule in root.find("grammar/rules"):
        number = int(rule.get("number"))
        lhs = rule.find("lhs").text
        if number == 0:
            if lhs != "$accept":
                fail("bison's rule 0 is not the start rule")
            continue
        if number != len(rules) + 1:
            fail("rules are not numbered in order")
        symbols = [symbol.text for symbol in rule.find("rhs").findall("symbol")]
        rules.append((nonterminals[lhs], len(symbols), "%s ::= %s" % (lhs, " ".join(symbols) or "(empty)")))

    lengths = {number + 1: length for number, (_, length, _) in enumerate(rules)}

    def start_rule_lookaheads(state, lengths):
        for item in state.find("itemset"):
            if item.get("rule-number") == "1" and int(item.get("dot")) == lengths[1]:
                return [terminals[symbol.text] for symbol in item.find("lookaheads")]
        fail("state %s reduces by the start rule without lookaheads" % state.get("number"))

    states = []
    for state in root.find("automaton"):
        number = int(state.get("number"))
        if number != len(states):
            fail("states are not numbered in order")
        actions = state.find("actions")
        shifts = {}
        gotos = {}
        for transition in actions.find("transitions"):
            symbol = transition.get("symbol")
            target = int(transition.get("state"))
            if transition.get("type") == "shift":
                shifts[terminals[symbol]] = target
            else:
                gotos[nonterminals[symbol]] = target
        reductions = {}
        default = None
        for reduction in actions.find("reductions"):
            if reduction.get("enabled") != "true":
                continue  # a conflict resolved in favour of the shift
            rule = reduction.get("rule")
            target = "accept" if rule == "accept" else int(rule) - 1
            if reduction.get("symbol") == "$default":
                if target == 0:
                    # The start rule only reduces on its own lookaheads; as a
                    # default it would end every input at the first error
                    # after an item instead of skipping the bad token.
                    for code in start_rule_lookaheads(state, lengths):
                        reductions[code] = 0
                else:
                    default = target
            else:
                reductions[terminals[reduction.get("symbol")]] = target
        errors = [terminals[e.get("symbol")] for e in actions.find("errors")]
        if errors:
            fail("state %d has explicit error actions, which the encoding does not keep" % number)
        states.append({"shifts": shifts, "gotos": gotos, "reductions": reductions, "default": default})
    return terminals, nonterminals, rules, states


def encode(states, rule_count):
    """Turns the automaton into action numbers. The state whose default is
    bison's accept only follows the shift of the end of input; that shift is
    encoded as the accept action directly."""
    state_count = len(states)
    error_action = state_count + rule_count
    accept_action = error_action + 1
    accept_states = {i for i, s in enumerate(states) if s["default"] == "accept"}

    rows = []
    defaults = []
    for state in states:
        row = {}
        for code, target in state["shifts"].items():
            row[code] = accept_action if target in accept_states else target
        for code, rule in state["reductions"].items():
            row[code] = state_count + rule
        default = state["default"]
        if default is None or default == "accept":
            default_action = error_action
        else:
            default_action = state_count + default
        row = {code: action for code, action in row.items() if action != default_action}
        rows.append(row)
        defaults.append(default_action)
    return rows, defaults, error_action, accept_action


def pack(rows, checked):
    """Row displacement: each non-empty row gets an offset at which none of
    its entries lands on a used slot; with a check, offsets are unique too."""
    table = {}
    used_offsets = set()
    offsets = [NO_OFFSET] * len(rows)
    order = sorted(range(len(rows)), key=lambda i: (-len(rows[i]), i))
    for index in order:
        row = rows[index]
        if not row:
            continue
        low = -min(row)
        offset = low
        while True:
            if (not checked or offset not in used_offsets) and all(offset + code not in table for code in row):
                break
            offset += 1
        used_offsets.add(offset)
        offsets[index] = offset
        for code, value in row.items():
            table[offset + code] = (code, value)
    size = max(table) + 1 if table else 0
    return offsets, table, size


def format_array(ctype, name, values):
    lines = ["const %s %s[%d] = {" % (ctype, name, len(values))]
    for start in range(0, len(values), 16):
        lines.append("    " + ", ".join(str(v) for v in values[start:start + 16]) + ",")
    lines.append("};")
    return "\n".join(lines)


def generate(bison):
    with open(GRAMMAR, encoding="utf-8") as handle:
        grammar_text = handle.read()
    with tempfile.TemporaryDirectory() as directory:
        root = run_bison(directory, bison)
    terminals, nonterminals, rules, states = read_automaton(root)
    check_rule_comments(grammar_text, len(rules))
    terminal_count = max(terminals.values()) + 1
    rows, defaults, error_action, accept_action = encode(states, len(rules))

    offsets, table, size = pack(rows, checked=True)
    action = [error_action] * size
    lookahead = [NO_TERMINAL] * size
    for slot, (code, value) in table.items():
        action[slot] = value
        lookahead[slot] = code

    goto_rows = [s["gotos"] for s in states]
    goto_offsets, goto_table, goto_size = pack(goto_rows, checked=False)
    goto_offsets = [0 if o == NO_OFFSET else o for o in goto_offsets]
    goto_values = [0] * goto_size
    for slot, (_, value) in goto_table.items():
        goto_values[slot] = value

    # Decode every pair again and compare with the automaton.
    for state, row in enumerate(rows):
        for code in range(terminal_count):
            slot = offsets[state] + code
            found = defaults[state]
            if offsets[state] != NO_OFFSET and 0 <= slot < size and lookahead[slot] == code:
                found = action[slot]
            if found != row.get(code, defaults[state]):
                fail("packed action of state %d on %d is wrong" % (state, code))
        for nonterminal, target in states[state]["gotos"].items():
            if goto_values[goto_offsets[state] + nonterminal] != target:
                fail("packed goto of state %d on %d is wrong" % (state, nonterminal))

    for value in action + offsets + defaults + goto_values + goto_offsets:
        if not -32768 <= value <= 32767:
            fail("a table value does not fit 16 bits")

    out = []
    out.append("// Generated by tools/GenerateQvslTables.py from tools/QvslGrammar.y. Do not edit.")
    out.append("// Regenerate with: python3 tools/GenerateQvslTables.py")
    out.append("")
    out.append('#include "Parser/QvslGrammarTables.h"')
    out.append("")
    out.append("namespace Orvex::Effects::QvslGrammar {")
    out.append("namespace {")
    out.append("")
    arrays = [
        ("int16_t", "kAction", action),
        ("uint8_t", "kLookahead", lookahead),
        ("int16_t", "kShiftOffset", offsets),
        ("int16_t", "kDefaultAction", defaults),
        ("int16_t", "kGoto", goto_values),
        ("int16_t", "kGotoOffset", goto_offsets),
        ("uint8_t", "kRuleLeft", [lhs for lhs, _, _ in rules]),
        ("uint8_t", "kRuleLength", [length for _, length, _ in rules]),
    ]
    for ctype, name, values in arrays:
        out.append(format_array(ctype, name, values))
        out.append("")
    names = ["end of input"] * terminal_count
    for name, code in terminals.items():
        if code != 0:
            names[code] = name[1:-1] if name.startswith('"') else name
    out.append("const char* const kTerminalName[%d] = {" % terminal_count)
    for name in names:
        out.append('    "%s",' % name.replace("\\", "\\\\").replace('"', '\\"'))
    out.append("};")
    out.append("")
    out.append("}  // namespace")
    out.append("")
    out.append("const Tables kTables = {")
    out.append("    %d,  // states" % len(states))
    out.append("    %d,  // rules" % len(rules))
    out.append("    %d,  // terminals, the end of input included" % terminal_count)
    out.append("    %d,  // nonterminals" % len(nonterminals))
    out.append("    %d,  // code of the first nonterminal" % FIRST_NONTERMINAL_CODE)
    out.append("    %d,  // packed action slots" % size)
    out.append("    %d,  // error action" % error_action)
    out.append("    %d,  // accept action" % accept_action)
    out.append("    kAction, kLookahead, kShiftOffset, kDefaultAction, kGoto, kGotoOffset, kRuleLeft, kRuleLength, kTerminalName,")
    out.append("};")
    out.append("")
    out.append("}  // namespace Orvex::Effects::QvslGrammar")
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="compare with the committed source instead of writing it")
    parser.add_argument("--bison", default="bison", help="the bison program to run")
    arguments = parser.parse_args()
    text = generate(arguments.bison)
    if arguments.check:
        try:
            with open(OUTPUT, encoding="utf-8") as handle:
                current = handle.read()
        except OSError as error:
            fail("cannot read %s: %s" % (OUTPUT, error))
        if current != text:
            sys.stderr.write("GenerateQvslTables: %s is out of date; run tools/GenerateQvslTables.py\n" % OUTPUT)
            return 1
        print("GenerateQvslTables: tables are current")
        return 0
    os.makedirs(os.path.dirname(OUTPUT), exist_ok=True)
    with open(OUTPUT, "w", encoding="utf-8") as handle:
        handle.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
