#!/usr/bin/python3
"""Rewrites an ONNX model so that OpenCV 4.6's importer accepts it.

Newer exporters write Clip with its bounds as extra inputs (opset 11+); OpenCV 4.6 only
reads the older attribute form and otherwise clips to nothing. Bounds given by Constant
nodes or initializers become `min`/`max` attributes; the model is otherwise unchanged.
Usage: rewrite_clip.py <in.onnx> <out.onnx>
"""
import sys

import onnx
from onnx import helper, numpy_helper


def constant_values(graph):
    values = {init.name: numpy_helper.to_array(init) for init in graph.initializer}
    for node in graph.node:
        if node.op_type == "Constant":
            for attr in node.attribute:
                if attr.name == "value":
                    values[node.output[0]] = numpy_helper.to_array(attr.t)
    return values


def rewrite(model):
    graph = model.graph
    values = constant_values(graph)
    rewritten = 0
    for node in graph.node:
        if node.op_type != "Clip" or len(node.input) < 2:
            continue
        bounds = []
        for name in list(node.input[1:3]) + [""] * (3 - len(node.input)):
            if name == "":
                bounds.append(None)
            elif name in values:
                bounds.append(float(values[name].reshape(-1)[0]))
            else:
                raise SystemExit(f"Clip node {node.name} has a non-constant bound {name}")
        del node.input[1:]
        if bounds[0] is not None:
            node.attribute.append(helper.make_attribute("min", bounds[0]))
        if bounds[1] is not None:
            node.attribute.append(helper.make_attribute("max", bounds[1]))
        rewritten += 1
    return rewritten


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    model = onnx.load(sys.argv[1])
    count = rewrite(model)
    onnx.save(model, sys.argv[2])
    print(f"rewrote {count} Clip nodes")


if __name__ == "__main__":
    main()
