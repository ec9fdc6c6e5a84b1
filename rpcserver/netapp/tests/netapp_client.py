#!/usr/bin/env python3
"""JSON-RPC client for the seven services of the group "netApp" over
components of the test (NetAppServicesTest.cpp), and for what they answer
without any. Command line in tests/pylib/rpc_session.py."""
import datetime
import html
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "pylib"))
from checks import check  # noqa: E402
from rpc_session import ERR_UNKNOWN, code, expect, login, run_cases, secure_params  # noqa: E402
from zvip import ERR_INTERNAL, ERR_INVALID_PARAM, ERR_INVALID_REQUEST  # noqa: E402

ERR_NO_COMPONENT = 0x10030000
DEVICE_INFO = "client.notifyDeviceInfo"

METHODS = {
    "deviceDiscovery": ["factory.instance", "destroy", "attach", "detach", "start", "stop", "refresh", "ipScan",
                        "listMethod", "setConfig"],
    "netApp": ["factory.instance", "destroy", "scanWLanDevices", "getNetInterfaces", "getMobileInterfaces",
               "getDialInfo", "sendTestMail", "getNetDataStat", "getLinkStatus", "getPppoeDns", "getPppoeIp",
               "getPppoeState", "getiSCSITargets", "getRemoteDeviceStatus", "getUPnPStatus",
               "getVirtualServiceStatus", "getCaps", "adjustTimeWithNTP", "getNetResourceStat", "getDefaultEthInfo",
               "getMobileRSSI", "checkIPConflict", "listMethod", "connectByWps", "getPingStatus"],
    "CertManager": ["importSvrCert", "exportRootCert", "listMethod", "removeSvrCert", "getSvrCertInfo"],
    "ddnsClient": ["factory.instance", "destroy", "testHostName", "listMethod", "getStatus", "getDomainNames"],
    "mobile": ["factory.instance", "destroy", "getSIMState", "getMobileRSSI", "getIMSI", "getModuleState",
               "listMethod"],
    "Nat": ["factory.instance", "destroy", "start", "stop", "listMethod", "getTurnStatus"],
    "UPnPPortmap": ["getRouterMapping", "getUPnPStatus", "listMethod", "refreshUpnpRouter"],
}


def made(conn, method, params=None):
    reply = conn.call(method, params)
    check(isinstance(reply.get("result"), int) and reply["result"] > 0 and "error" not in reply,
          "%s %r" % (method, reply))
    return reply["result"]


def expect_all(conn, rows, result, err):
    for row in rows:
        method, params, top = (tuple(row) + ({},))[:3]
        expect(conn.call(method, params, **top), result, err, "%s %r %r" % (method, params, top))


def case_absent(a):
    conn = login(a)
    services = conn.call("system.listService")
    for service in METHODS:
        check(service in services["params"]["service"], "%s in %r" % (service, services))
        reply = conn.call(service + ".listMethod")
        expect(reply, True, what=service + ".listMethod")
        check(reply["params"]["method"] == [service + "." + m for m in METHODS[service]],
              "%s.listMethod %r" % (service, reply))
    for method in ("deviceDiscovery.factory.instance", "netApp.factory.instance", "ddnsClient.factory.instance",
                   "Nat.factory.instance"):
        reply = conn.call(method)
        check(reply.get("result") == 0 and code(reply) == ERR_NO_COMPONENT, "%s %r" % (method, reply))
    expect(conn.call("mobile.factory.instance"), 0, ERR_UNKNOWN, "mobile instance")
    expect(conn.call("mobile.destroy"), True, what="mobile destroy")
    expect(conn.call("mobile.getModuleState", {"name": "3G"}), False, ERR_INVALID_PARAM, "module state")
    expect_all(conn, [
        ("deviceDiscovery.start", None), ("deviceDiscovery.attach", {"proc": 1}),
        ("deviceDiscovery.detach", {"proc": 1}), ("deviceDiscovery.destroy", None),
        ("netApp.getNetInterfaces", None), ("netApp.destroy", None), ("netApp.getMobileRSSI", None),
        ("ddnsClient.getStatus", None), ("ddnsClient.destroy", None),
        ("ddnsClient.getDomainNames", {"ddnsInfo": {"a": 1}}),
        ("CertManager.getSvrCertInfo", None), ("CertManager.exportRootCert", None),
        ("CertManager.removeSvrCert", None), ("mobile.getSIMState", {"name": "3G"}), ("mobile.getMobileRSSI", None),
        ("mobile.getIMSI", {"name": "3G"}), ("Nat.start", None), ("Nat.destroy", None),
        ("Nat.getTurnStatus", None), ("UPnPPortmap.getUPnPStatus", None), ("UPnPPortmap.refreshUpnpRouter", None),
    ], False, ERR_INVALID_REQUEST)
    for method in ("deviceDiscovery.start", "deviceDiscovery.destroy", "deviceDiscovery.refresh"):
        expect(conn.call(method, None, object=5), False, ERR_INVALID_PARAM, method + " object 5")
    expect(conn.call("deviceDiscovery.attach", {"proc": 1}, object=5), False, ERR_UNKNOWN, "attach object 5")
    expect(conn.call("deviceDiscovery.detach", {"proc": 1}, object=5), False, ERR_UNKNOWN, "detach object 5")
    # The certificate import's "params" must come enciphered.
    expect(conn.call("CertManager.importSvrCert", {"cert": "C", "key": "K"}), False, ERR_INTERNAL, "plain import")
    wire, _ = secure_params({"cert": "C", "key": "K"}, a.cert)
    expect(conn.call("CertManager.importSvrCert", wire), False, ERR_INVALID_REQUEST, "enciphered import")
    check(conn.pending == [], "notifications %r" % conn.pending)
    conn.close()


def case_netapp(a):
    conn = login(a)
    N = "netApp."
    obj = made(conn, N + "factory.instance")
    expect(conn.call(N + "destroy"), True, what="destroy")
    for ssid, want in (("*", ["all"]), ("", ["all"]), ("Home", ["Home"])):
        reply = conn.call(N + "scanWLanDevices", {"Name": "wlan0", "SSID": ssid})
        expect(reply, True, what="scan %r" % ssid)
        check(reply["params"]["wlanDevice"] == want, "scan %r %r" % (ssid, reply))
    expect(conn.call(N + "scanWLanDevices", {"SSID": "Home"}), False, ERR_INVALID_PARAM, "scan without Name")
    check(conn.call(N + "getNetInterfaces").get("result") is False, "net interfaces 0")
    expect(conn.call(N + "getMobileInterfaces"), True, what="mobile interfaces 0")
    reply = conn.call(N + "getMobileRSSI", None, object=obj)
    expect(reply, True, what="rssi")
    check(reply["params"]["info"] == {"name": "3G"}, "rssi default %r" % reply)
    expect(conn.call(N + "getMobileRSSI", None, object=obj + 1), False, ERR_INVALID_REQUEST, "other object")
    isc = {"Address": "10.0.0.9", "User": "u", "Password": "iscsi-pass"}
    expect(conn.call(N + "getiSCSITargets", dict(isc, Port=-1)), False, ERR_INVALID_PARAM, "iscsi port -1")
    expect(conn.call(N + "getiSCSITargets", {"Port": 1}), False, ERR_INVALID_PARAM, "iscsi no address")
    reply = conn.call(N + "getiSCSITargets", isc)
    expect(reply, True, what="iscsi")
    check(reply["params"] == {"Targets": []}, "iscsi %r" % reply)
    expect(conn.call(N + "getiSCSITargets", dict(isc, Port=3260)), True, what="iscsi 3260")
    for info in (None, {}, {"Address": 7}, {"Host": "a"}, [1]):
        expect(conn.call(N + "getPingStatus", {"info": info}), False, ERR_INVALID_PARAM, "ping %r" % info)
    reply = conn.call(N + "getPingStatus", {"info": {"Address": "10.0.0.1"}})
    check(reply.get("result") is True and reply["params"]["status"] == {"Address": "10.0.0.1"}, "ping %r" % reply)
    reply = conn.call(N + "getPppoeIp")
    check(reply.get("result") is True and reply["params"] == {"ipaddr": "10.0.0.2"}, "pppoe ip %r" % reply)
    reply = conn.call(N + "getPppoeState")
    check(reply.get("result") is True and reply["params"] == {"State": -3}, "pppoe state %r" % reply)
    expect(conn.call(N + "getPppoeDns"), False, 0x10030010, "pppoe dns")
    expect_all(conn, [(N + "getDialInfo", None), (N + "checkIPConflict", {"Interface": "eth0"}),
                      (N + "connectByWps", {"info": {}}), (N + "adjustTimeWithNTP", {"Port": 123})],
               False, ERR_INVALID_PARAM)
    conn.close()


def escaped(value):
    if isinstance(value, str):
        return html.escape(value, quote=True).replace("&#x27;", "&#39;")
    if isinstance(value, list):
        return [escaped(v) for v in value]
    if isinstance(value, dict):
        return {k: escaped(v) for k, v in value.items()}
    return value


def device(protocol):
    d = {"Name": "a&b \"c\" 'd' <e> &amp;", "<Key>": {"Inner": ["x<y"]}, "Port": 37777, "Valid": True}
    if protocol is not None:
        d["Protocol"] = protocol
    return d


def batch(conn, obj, timeout):
    """The notifications that starting `obj` with the batch `timeout` brings."""
    expect(conn.call("deviceDiscovery.start", {"timeout": timeout}, object=obj), True, what="start %d" % timeout)
    got, conn.pending = conn.pending, []
    check(all(m.get("method") == DEVICE_INFO for m in got), "notifications %r" % got)
    return got


def case_discovery(a):
    conn = login(a)
    D = "deviceDiscovery."
    local = made(conn, D + "factory.instance")
    onvif = made(conn, D + "factory.instance", {"subClassID": "Onvif"})
    check(local != onvif, "objects %r" % [local, onvif])
    ids = []
    for obj, params in ((local, {"proc": 5}), (local, {"proc": 5}), (local, None), (local, {"proc": 0}),
                        (onvif, {"proc": 7})):
        ids.append(conn.next_id)
        expect(conn.call(D + "attach", params, object=obj), True, what="attach %r" % params)
    expect(conn.call(D + "attach", {"proc": 1}), False, ERR_INVALID_REQUEST, "attach without object")
    # The bare class ("Zolva", "Private", empty, none) goes to the first
    # object of the session's class: proc 5 once, two nodes without proc.
    for timeout, protocol in ((1, "Zolva"), (3, "Private"), (4, None)):
        got = batch(conn, local, timeout)
        check([m["callback"] for m in got] == [5, 0, 0], "callbacks %d %r" % (timeout, got))
        check([m["id"] for m in got] == [ids[0], ids[2], ids[3]], "ids %r" % got)
        sids = [m["params"]["SID"] for m in got]
        check(len(set(sids)) == 3 and all(s > 0 for s in sids), "SIDs %r" % got)
        want = escaped([device(protocol)])
        check(all(m["params"]["deviceInfo"] == want for m in got), "escaped %r\nwant %r" % (got, want))
    got = batch(conn, local, 2)
    check([(m["callback"], m["id"]) for m in got] == [(7, ids[4])], "onvif %r" % got)
    for timeout in (5, 6, 7):
        check(batch(conn, local, timeout) == [], "batch %d" % timeout)
    expect(conn.call(D + "detach", {"proc": 99}, object=local), False, ERR_UNKNOWN, "unknown proc")
    expect(conn.call(D + "detach", {"proc": 0}, object=local), False, ERR_INVALID_PARAM, "proc 0")
    expect(conn.call(D + "detach", None, object=local), False, ERR_INVALID_PARAM, "no proc")
    expect(conn.call(D + "detach", {"proc": 5}), False, ERR_INVALID_REQUEST, "detach without object")
    expect(conn.call(D + "detach", {"proc": 5}, object=local), True, what="detach 5")
    expect(conn.call(D + "detach", {"proc": 7}, object=onvif), True, what="detach last of onvif")
    check(batch(conn, local, 2) == [], "onvif after detach")
    expect(conn.call(D + "refresh", {"device": {"a": 1}}, object=local), False, ERR_INVALID_PARAM, "refresh object")
    expect(conn.call(D + "refresh", {"device": 3}, object=local), False, ERR_INVALID_PARAM, "refresh number")
    expect(conn.call(D + "refresh", {"device": {}}, object=local), True, what="refresh {}")
    expect(conn.call(D + "refresh", {"timeout": 5}, object=local), True, what="refresh null")
    expect(conn.call(D + "refresh", {"device": []}, object=local), True, what="refresh []")
    expect(conn.call(D + "ipScan", {"ipBegin": "10.0.0.1"}, object=local), False, ERR_INVALID_PARAM, "ipScan")
    expect(conn.call(D + "ipScan", {"ipBegin": "10.0.0.1", "ipEnd": "10.0.0.9", "timeout": 3}, object=local), True,
           what="ipScan")
    cfg = {"mac": "00:11", "username": "admin", "devConfig": {"Port": "81"}}
    expect(conn.call(D + "setConfig", dict(cfg, devConfig={}), object=local), False, ERR_INVALID_PARAM, "no config")
    expect(conn.call(D + "setConfig", dict(cfg, mac=""), object=local), False, ERR_INVALID_PARAM, "no mac")
    expect(conn.call(D + "setConfig", dict(cfg, password=5), object=local), True, what="config")
    expect(conn.call(D + "setConfig", dict(cfg, password="dev-pass"), object=local), True, what="config pass")
    expect(conn.call(D + "destroy", None, object=local), True, what="destroy")
    expect(conn.call(D + "destroy", None, object=local), False, ERR_INVALID_PARAM, "destroy again")
    expect(conn.call(D + "destroy"), False, ERR_INVALID_REQUEST, "destroy without object")
    conn.close()


def case_discovery_kept(a):
    """A discovery component that refuses to give its procedure back."""
    conn = login(a)
    D = "deviceDiscovery."
    local = made(conn, D + "factory.instance")
    expect(conn.call(D + "attach", {"proc": 5}, object=local), True, what="attach")
    expect(conn.call(D + "detach", {"proc": 5}, object=local), False, ERR_UNKNOWN, "refused detach")
    # The subscription stays: the same proc is still known.
    expect(conn.call(D + "attach", {"proc": 5}, object=local), True, what="attach again")
    conn.close()


def openssl_names(cert, which):
    out = subprocess.run(["openssl", "x509", "-noout", "-" + which, "-nameopt", "sep_multiline,sname", "-in", cert],
                         stdout=subprocess.PIPE, check=True, text=True).stdout
    names = {}
    for line in out.splitlines()[1:]:
        key, _, value = line.strip().partition("=")
        names[key] = value
    return names


def case_cert(a):
    conn = login(a)
    C = "CertManager."
    expect(conn.call(C + "importSvrCert", {"cert": "CERT", "key": "key-secret"}), False, ERR_INTERNAL, "plain")
    expect(conn.call(C + "importSvrCert", {"salt": 1, "cipher": 2, "content": 3}), False, ERR_INTERNAL, "numbers")
    wire, _ = secure_params({"cert": "CERT", "key": ""}, a.cert)
    expect(conn.call(C + "importSvrCert", wire), False, ERR_INVALID_PARAM, "empty key")
    wire, _ = secure_params({"cert": "CERT", "key": "key-secret"}, a.cert)
    expect(conn.call(C + "importSvrCert", wire), True, what="import")
    keys = ["Country", "State", "Locality", "Organization", "OrganizationUnit", "CommonName", "Email", "CompanyName"]
    widths = [4, 64, 64, 64, 64, 128, 64, 380]
    # Every field filled to its width: each read within its own.
    reply = conn.call(C + "getSvrCertInfo")
    expect(reply, True, what="wide record")
    for block, first in (("subject", "a"), ("issuer", "A")):
        want = {k: chr(ord(first) + i) * w for i, (k, w) in enumerate(zip(keys, widths))}
        check(reply["params"][block] == want, "%s %r" % (block, reply["params"][block]))
    check(reply["params"]["usefulLife"] == {"Start": "1970-01-01 00:00:00", "End": "2033-05-18 03:33:20"},
          "life %r" % reply["params"]["usefulLife"])
    reply = conn.call(C + "getSvrCertInfo")
    check(reply["params"]["subject"] == {k: "" for k in keys} and reply["params"]["issuer"] == {k: "" for k in keys},
          "empty record %r" % reply)
    # The names and times of a certificate as openssl reads them.
    with tempfile.TemporaryDirectory() as d:
        key, cert = os.path.join(d, "k.pem"), os.path.join(d, "c.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                        "-subj", "/C=DE/ST=Bavaria/L=Munich/O=Vellicor Test/OU=Cameras/CN=Subject CN",
                        "-days", "1"], check=True, capture_output=True)
        subject = openssl_names(cert, "subject")
    reply = conn.call(C + "getSvrCertInfo")
    expect(reply, True, what="record")
    names = {"Country": "C", "State": "ST", "Locality": "L", "Organization": "O", "OrganizationUnit": "OU",
             "CommonName": "CN"}
    for key_name, short in names.items():
        check(reply["params"]["subject"][key_name] == subject[short], "%s %r %r" % (key_name, reply, subject))
    check(reply["params"]["issuer"]["CommonName"] == "Issuer CN", "issuer %r" % reply)
    start = datetime.datetime.fromtimestamp(1700000000, datetime.timezone.utc).strftime("%Y-%m-%d %H:%M:%S")
    check(reply["params"]["usefulLife"]["Start"] == start, "start %r" % reply)
    conn.close()


def case_ddns(a):
    conn = login(a)
    D = "ddnsClient."
    obj = made(conn, D + "factory.instance")
    test = {"Protocol": "Dyn", "Address": "ddns.example", "HostName": "now", "Port": 0}
    reply = conn.call(D + "testHostName", test, object=obj)
    check(reply.get("result") is True and reply["params"]["Detail"] == "reached ddns.example", "test %r" % reply)
    # A test whose answer comes later does not get the earlier one's text.
    reply = conn.call(D + "testHostName", dict(test, HostName="later"))
    check(reply.get("result") is True and reply["params"]["Detail"] == "", "later test %r" % reply)
    for bad in ({"Port": 4294967295}, {"Port": -1}, {"HostName": ""}, {"Protocol": 3}):
        expect(conn.call(D + "testHostName", dict(test, **bad)), False, ERR_INVALID_PARAM, "test %r" % bad)
    params = dict(test)
    del params["Port"]
    expect(conn.call(D + "testHostName", params), False, ERR_INVALID_PARAM, "test without Port")
    reply = conn.call(D + "getStatus")
    check(reply.get("result") is True and reply["params"]["status"] == "Working", "status %r" % reply)
    for info in ([], {}, [1], "x"):
        expect(conn.call(D + "getDomainNames", {"ddnsInfo": info}), False, ERR_INVALID_PARAM, "info %r" % info)
    reply = conn.call(D + "getDomainNames", {"ddnsInfo": {"mode": "now"}})
    check(reply.get("result") is True and reply["params"] == {"names": ["now"]}, "in time %r" % reply)
    reply = conn.call(D + "getDomainNames", {"ddnsInfo": {"mode": "failed"}})
    check(reply.get("result") is False and reply["params"] == {"names": ["failed"]}, "failed %r" % reply)
    reply = conn.call(D + "getDomainNames", {"ddnsInfo": {"mode": "never"}})
    check(reply.get("result") is False and "params" not in reply, "no answer %r" % reply)
    # The answer of the query before arrives first and is dropped.
    reply = conn.call(D + "getDomainNames", {"ddnsInfo": {"mode": "late"}})
    check(reply.get("result") is True and reply["params"] == {"names": ["late"]}, "late %r" % reply)
    check(conn.call(D + "getDomainNames", {"ddnsInfo": {"mode": "refuse"}}).get("result") is False, "refused")
    # The session ends owing this answer and the "later" test's.
    reply = conn.call(D + "getDomainNames", {"ddnsInfo": {"mode": "never"}})
    check(reply.get("result") is False and "params" not in reply, "no answer before the end %r" % reply)
    expect(conn.call(D + "destroy"), True, what="destroy")
    conn.close()


def case_mobile(a):
    conn = login(a)
    M = "mobile."
    obj = made(conn, M + "factory.instance")
    check(made(conn, M + "factory.instance") == obj, "same object")
    reply = conn.call(M + "getSIMState", {"name": "3G"}, object=obj)
    check(reply.get("result") is True and reply["params"] == {"State": "ready 3G"}, "SIM %r" % reply)
    expect(conn.call(M + "getSIMState"), False, ERR_INVALID_PARAM, "SIM without name")
    check(conn.call(M + "getMobileRSSI").get("result") is False, "RSSI")
    for name, state in (("3G", 2), ("3G1", 2)):
        reply = conn.call(M + "getModuleState", {"name": name})
        check(reply.get("result") is True and reply["params"] == {"state": state}, "%s %r" % (name, reply))
    for name in ("3G2", "3G-1", "3G99999999999", "4G", "x3G"):
        reply = conn.call(M + "getModuleState", {"name": name})
        check(reply.get("result") is False and "params" not in reply, "%s %r" % (name, reply))
    expect(conn.call(M + "getModuleState"), False, ERR_INVALID_PARAM, "no name")
    nat = made(conn, "Nat.factory.instance")
    expect(conn.call("Nat.start", None, object=nat), True, what="nat start")
    expect(conn.call("Nat.stop"), False, 0x10030010, "nat stop")
    reply = conn.call("Nat.getTurnStatus")
    check(reply.get("result") is True and reply["params"] == {"Status": {"Relay": True}}, "turn %r" % reply)
    reply = conn.call("UPnPPortmap.getUPnPStatus")
    check(reply.get("result") is True and reply["params"] == {"status": {"Working": True}}, "upnp %r" % reply)
    conn.close()


if __name__ == "__main__":
    sys.exit(run_cases(globals()))
