// The host object of every page in the program's windows, defined before any
// page script runs: window.__ORVANE__ = { core: { invoke(name, args) } }.
//
// This file is one function expression over the desktop layer's transport;
// a layer injects it as `(<this file>)(<transport>);`. The transport takes one
// call, {cmd, args}, and returns a promise that resolves with the command's
// answer or rejects with its error text (as a string or an Error's message).
// invoke always rejects with the plain text, whatever the transport threw.
//
// A file handed over as a Uint8Array member of the arguments is a byte
// argument: the call then also has `bytes`, {key: Uint8Array}, with those
// members taken out of `args`, and the transport carries them densely beside
// the call's JSON text (never as an array of numbers in it). The command reads
// them as it reads the array of their numbers.
(transport) => {
  'use strict';
  const ByteArray = Uint8Array;
  const { entries } = Object;
  const { isArray } = Array;
  const asText = (error) => {
    if (typeof error === 'string') return error;
    if (error && typeof error.message === 'string') return error.message;
    return String(error);
  };
  const callOf = (name, args) => {
    const call = { cmd: name, args: args ?? {} };
    if (typeof call.args !== 'object' || isArray(call.args) || call.args instanceof ByteArray) return call;
    const plain = {};
    let bytes;
    for (const [key, value] of entries(call.args)) {
      if (value instanceof ByteArray) (bytes ??= {})[key] = value;
      else plain[key] = value;
    }
    return bytes ? { cmd: name, args: plain, bytes } : call;
  };
  const invoke = (name, args) => {
    try {
      return Promise.resolve(transport(callOf(name, args)))
        .catch((error) => { throw asText(error); });
    } catch (error) {
      return Promise.reject(asText(error));
    }
  };
  const host = Object.freeze({ core: Object.freeze({ invoke }) });
  Object.defineProperty(window, '__ORVANE__', { value: host, enumerable: false });
}
