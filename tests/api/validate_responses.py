#!/usr/bin/python3
"""Validates the responses the API tests wrote against the BrAPI OpenAPI document.

Usage: validate_responses.py OPENAPI.json FOLDER

FOLDER holds manifest.tsv (file, path template, method, status, target per line) and the response
bodies. Each body is checked twice against the response schema the document gives for that
path, method and status:
- with python3-jsonschema, after the schema's $refs are resolved and allOf parts merged; the
  document marks no property nullable, while BrAPI answers carry null for a value the
  database lacks, so a property outside its object's required list may also be null;
- for the full shape: every object lists every property its schema defines, and no other
  (additionalInfo maps excepted).
Statuses the document does not list for a call (405, 503) are checked as its 400 answer.
"""
import copy
import json
import os
import sys

import jsonschema


def load(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


class Resolver:
    def __init__(self, doc):
        self.doc = doc

    def target(self, ref):
        node = self.doc
        for part in ref.lstrip("#/").split("/"):
            node = node[part]
        return node

    def expand(self, node, active=()):
        """The schema with every $ref replaced by its target and allOf merged."""
        if isinstance(node, list):
            return [self.expand(x, active) for x in node]
        if not isinstance(node, dict):
            return node
        if "$ref" in node:
            ref = node["$ref"]
            if ref in active:  # a recursive schema: stop expanding there
                return {}
            return self.expand(self.target(ref), active + (ref,))
        node = {k: self.expand(v, active) for k, v in node.items()}
        if "allOf" in node:
            merged = {k: v for k, v in node.items() if k != "allOf"}
            for part in node["allOf"]:
                for key, value in part.items():
                    if key == "properties":
                        merged.setdefault("properties", {}).update(value)
                    elif key == "required":
                        merged["required"] = sorted(set(merged.get("required", [])) | set(value))
                    else:
                        merged.setdefault(key, value)
            node = merged
        return node


def nullable(schema):
    """Lets the properties outside each object's required list be null."""
    if isinstance(schema, list):
        return [nullable(x) for x in schema]
    if not isinstance(schema, dict):
        return schema
    out = {k: nullable(v) for k, v in schema.items() if k not in ("example", "description")}
    if "properties" in schema:
        required = set(schema.get("required", []))
        props = {}
        for name, prop in out["properties"].items():
            props[name] = prop if name in required else {"anyOf": [prop, {"type": "null"}]}
        out["properties"] = props
    return out


def shape_errors(value, schema, where):
    """Objects missing a property their schema defines, or holding one it does not."""
    errors = []
    if isinstance(value, dict) and "properties" in schema:
        defined = schema["properties"]
        for name in defined:
            if name not in value:
                errors.append(f"{where}: no property '{name}'")
        for name in value:
            if name not in defined and "additionalProperties" not in schema:
                errors.append(f"{where}: property '{name}' is not in the schema")
        for name, item in value.items():
            if name in defined:
                errors += shape_errors(item, defined[name], f"{where}.{name}")
    elif isinstance(value, list) and isinstance(schema.get("items"), dict):
        for i, item in enumerate(value):
            errors += shape_errors(item, schema["items"], f"{where}[{i}]")
    return errors


def response_schema(doc, resolver, path, method, status):
    responses = doc["paths"][path][method.lower()]["responses"]
    answer = responses.get(status) or responses.get("400")
    answer = resolver.expand(answer)
    return answer["content"]["application/json"]["schema"]


def main():
    openapi, folder = sys.argv[1], sys.argv[2]
    doc = load(openapi)
    resolver = Resolver(doc)
    failures = 0
    checked = 0
    cache = {}
    with open(os.path.join(folder, "manifest.tsv"), encoding="utf-8") as manifest:
        for line in manifest:
            name, path, method, status = line.rstrip("\n").split("\t")[:4]
            key = (path, method, status)
            if key not in cache:
                schema = response_schema(doc, resolver, path, method, status)
                cache[key] = (schema, jsonschema.Draft7Validator(nullable(copy.deepcopy(schema))))
            schema, validator = cache[key]
            body = load(os.path.join(folder, name))
            problems = [f"{'/'.join(map(str, e.absolute_path))}: {e.message[:300]}"
                        for e in validator.iter_errors(body)]
            # A search's first page also names the kept search (the 202 answer's
            # searchResultsDbId), so that clients which always read the results again can.
            extension = set()
            if method == "POST" and path.startswith("/search/"):
                extension = {"$.result: property 'searchResultsDbId' is not in the schema"}
            problems += [p for p in shape_errors(body, schema, "$") if p not in extension]
            checked += 1
            if problems:
                failures += 1
                print(f"{name} ({method} {path} {status}):")
                for p in problems[:20]:
                    print("  " + p)
    print(f"{checked} responses checked, {failures} with problems")
    if checked == 0:
        print("no responses found")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
