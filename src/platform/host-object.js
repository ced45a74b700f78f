// The host object of every page in the program's windows, defined before any
// page script runs: window.__ORVANE__ = { core: { invoke(name, args) } }.
//
// This file is one function expression over the desktop layer's transport;
// a layer injects it as `(<this file>)(<transport>);`. The transport takes one
// call, {cmd, args}, and returns a promise that resolves with the command's
// answer or rejects with its error text (as a string or an Error's message).
// invoke always rejects with the plain text, whatever the transport threw.
(transport) => {
  'use strict';
  const asText = (error) => {
    if (typeof error === 'string') return error;
    if (error && typeof error.message === 'string') return error.message;
    return String(error);
  };
  const invoke = (name, args) => {
    try {
      return Promise.resolve(transport({ cmd: name, args: args ?? {} }))
        .catch((error) => { throw asText(error); });
    } catch (error) {
      return Promise.reject(asText(error));
    }
  };
  const host = Object.freeze({ core: Object.freeze({ invoke }) });
  Object.defineProperty(window, '__ORVANE__', { value: host, enumerable: false });
}
