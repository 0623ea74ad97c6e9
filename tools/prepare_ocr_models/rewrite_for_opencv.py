#!/usr/bin/python3
"""Rewrites the text detection model so that OpenCV 4.6 imports it and runs it fast.

1. Clip with its bounds as extra inputs (opset 11+): OpenCV 4.6 only reads the older
   attribute form and otherwise clips to nothing. Constant bounds become `min`/`max`.
2. The exporter spells every scale-and-shift by a learned scalar, and every hard-swish, as
   chains of element-wise nodes; OpenCV runs each as a pass over a whole feature map, which
   cost more than all the convolutions. A scalar scale-and-shift right after a convolution is
   folded into its weights and bias, one right before an unpadded convolution into that
   convolution, and x * clip(x + 3, 0, 6) / 6 becomes one HardSwish node. Each rewrite is
   exact; a shift before a padded convolution stays (its padding would see the shift).
Usage: rewrite_for_opencv.py <in.onnx> <out.onnx>
"""
import collections
import sys

import numpy as np
import onnx
from onnx import helper, numpy_helper


class Graph:
    def __init__(self, model):
        self.model = model
        self.graph = model.graph
        self.values = {}
        self.constant_nodes = {}
        for node in self.graph.node:
            if node.op_type == "Constant":
                for attr in node.attribute:
                    if attr.name == "value":
                        self.values[node.output[0]] = numpy_helper.to_array(attr.t)
                        self.constant_nodes[node.output[0]] = node
        self.initializers = {init.name: init for init in self.graph.initializer}
        for init in self.graph.initializer:
            self.values[init.name] = numpy_helper.to_array(init)

    def consumers(self):
        users = collections.defaultdict(list)
        for node in self.graph.node:
            for name in node.input:
                users[name].append(node)
        for output in self.graph.output:
            users[output.name].append(None)
        return users

    def only_user(self, name, op_type):
        users = self.consumers()[name]
        if len(users) == 1 and users[0] is not None and users[0].op_type == op_type:
            return users[0]
        return None

    def scalar_input(self, node):
        """(value, other input) when one input of a binary node is a constant scalar."""
        for k in (0, 1):
            value = self.values.get(node.input[k])
            if value is not None and value.size == 1:
                return float(value.reshape(-1)[0]), node.input[1 - k]
        return None, None

    def set_value(self, name, array):
        array = array.astype(np.float32)
        self.values[name] = array
        if name in self.constant_nodes:
            for attr in self.constant_nodes[name].attribute:
                if attr.name == "value":
                    attr.t.CopyFrom(numpy_helper.from_array(array, name))
        else:
            self.initializers[name].CopyFrom(numpy_helper.from_array(array, name))

    def set_conv(self, conv, weights, bias):
        self.set_value(conv.input[1], weights)
        if len(conv.input) > 2:
            self.set_value(conv.input[2], bias)
        else:
            name = conv.output[0] + "_folded_bias"
            self.graph.initializer.append(numpy_helper.from_array(bias.astype(np.float32), name))
            self.initializers[name] = self.graph.initializer[-1]
            self.values[name] = bias
            conv.input.append(name)

    def conv_params(self, conv):
        weights = self.values[conv.input[1]]
        bias = self.values[conv.input[2]] if len(conv.input) > 2 else np.zeros(weights.shape[0], np.float32)
        return weights, bias


def attribute(node, name, default=None):
    for attr in node.attribute:
        if attr.name == name:
            return helper.get_attribute_value(attr)
    return default


def rewrite_clips(g):
    count = 0
    for node in g.graph.node:
        if node.op_type != "Clip" or len(node.input) < 2:
            continue
        bounds = []
        for name in list(node.input[1:3]) + [""] * (3 - len(node.input)):
            if name == "":
                bounds.append(None)
            elif name in g.values:
                bounds.append(float(g.values[name].reshape(-1)[0]))
            else:
                raise SystemExit(f"Clip node {node.name} has a non-constant bound {name}")
        del node.input[1:]
        if bounds[0] is not None:
            node.attribute.append(helper.make_attribute("min", bounds[0]))
        if bounds[1] is not None:
            node.attribute.append(helper.make_attribute("max", bounds[1]))
        count += 1
    return count


def scale_and_shift_after(g, node):
    """(scale, shift, last node) of Mul-by-scalar [Add-scalar] used only by its successor."""
    mul = g.only_user(node.output[0], "Mul")
    if mul is None:
        return None
    scale, _ = g.scalar_input(mul)
    if scale is None:
        return None
    add = g.only_user(mul.output[0], "Add")
    shift = g.scalar_input(add)[0] if add is not None else None
    if shift is None:
        return scale, 0.0, [mul]
    return scale, shift, [mul, add]


def fold_into_previous_convs(g):
    count = 0
    for conv in [n for n in g.graph.node if n.op_type == "Conv"]:
        found = scale_and_shift_after(g, conv)
        if found is None:
            continue
        scale, shift, chain = found
        weights, bias = g.conv_params(conv)
        g.set_conv(conv, weights * scale, bias * scale + shift)
        conv.output[0] = chain[-1].output[0]
        for node in chain:
            g.graph.node.remove(node)
        count += 1
    return count


def fold_into_next_convs(g):
    count = 0
    for mul in [n for n in g.graph.node if n.op_type == "Mul"]:
        scale, source = g.scalar_input(mul)
        add = g.only_user(mul.output[0], "Add") if scale is not None else None
        shift = g.scalar_input(add)[0] if add is not None else None
        if shift is None:
            continue
        convs = g.consumers()[add.output[0]]
        if not convs or any(c is None or c.op_type != "Conv" or any(attribute(c, "pads", [0])) for c in convs):
            continue
        for conv in convs:
            weights, bias = g.conv_params(conv)
            g.set_conv(conv, weights * scale, bias + shift * weights.sum(axis=(1, 2, 3)))
            conv.input[0] = source
        g.graph.node.remove(mul)
        g.graph.node.remove(add)
        count += 1
    return count


def fuse_hard_swish(g):
    count = 0
    for add in [n for n in g.graph.node if n.op_type == "Add"]:
        three, x = g.scalar_input(add)
        if three != 3.0:
            continue
        clip = g.only_user(add.output[0], "Clip")
        if clip is None or (attribute(clip, "min"), attribute(clip, "max")) != (0.0, 6.0):
            continue
        mul = g.only_user(clip.output[0], "Mul")
        if mul is None or x not in mul.input:
            continue
        div = g.only_user(mul.output[0], "Div")
        six = g.values.get(div.input[1]) if div is not None else None
        if six is None or six.size != 1 or float(six.reshape(-1)[0]) != 6.0:
            continue
        at = list(g.graph.node).index(add)
        for node in (add, clip, mul, div):
            g.graph.node.remove(node)
        g.graph.node.insert(at, helper.make_node("HardSwish", [x], [div.output[0]], name=div.output[0]))
        count += 1
    if count:
        for opset in g.model.opset_import:
            if opset.domain in ("", "ai.onnx") and opset.version < 14:
                opset.version = 14  # HardSwish
    return count


def drop_unused_constants(g):
    used = {name for node in g.graph.node for name in node.input}
    for node in [n for n in g.graph.node if n.op_type == "Constant" and n.output[0] not in used]:
        g.graph.node.remove(node)


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    model = onnx.load(sys.argv[1])
    g = Graph(model)
    clips = rewrite_clips(g)
    before = fold_into_previous_convs(g)
    swishes = fuse_hard_swish(g)
    after = fold_into_next_convs(g)
    drop_unused_constants(g)
    onnx.checker.check_model(model)
    onnx.save(model, sys.argv[2])
    print(f"rewrote {clips} Clip nodes; folded {before + after} scale-and-shifts; fused {swishes} hard-swishes")


if __name__ == "__main__":
    main()
