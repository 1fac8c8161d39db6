#!/usr/bin/env python3
"""zarn.html in headless Chromium, driven as a person would: it opens files
zarn-cli made (every method, and damaged ones) and makes files zarn-cli opens,
and nothing it does asks for anything outside the page.

    PageTest.py --page build-web/zarn.html --cli build/cli/zarn-cli [unittest options]
"""

import argparse
import base64
import binascii
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

PAGE = CLI = None
PASSPHRASE = "Sesam öffne dich"
SUCCESS = "Operation successful."
WAIT = 60  # seconds for one operation of the page


class Cli:
    """zarn-cli in a folder of its own, with a private TMPDIR."""

    def __init__(self, folder):
        self.folder = folder
        os.makedirs(os.path.join(folder, "tmp"))
        self.env = dict(os.environ, TMPDIR=os.path.join(folder, "tmp"), TZ="UTC", LC_ALL="C", LANGUAGE="")
        self.env.pop("XDG_CONFIG_HOME", None)

    def Path(self, name):
        return os.path.join(self.folder, name)

    def Run(self, *args, check=True, stdin=None):
        result = subprocess.run([CLI, *args], cwd=self.folder, env=self.env, capture_output=True, text=True,
                                timeout=120, input=stdin)
        if check and result.returncode != 0:
            raise AssertionError(f"zarn-cli {' '.join(args)}: {result.returncode}\n{result.stderr}")
        return result

    def Message(self, *args):
        """What zarn-cli says on failing `args`, as the page shows it: without
        its name in front and with names in place of paths."""
        result = self.Run(*args, check=False)
        assert result.returncode == 1, result
        lines = [line.removeprefix("zarn-cli: ").replace(self.folder + "/", "")
                 for line in result.stderr.splitlines() if line.strip()]
        return "\n".join(lines)

    def Write(self, name, data):
        with open(self.Path(name), "wb") as f:
            f.write(data)
        return self.Path(name)

    def Read(self, name):
        with open(self.Path(name), "rb") as f:
            return f.read()


def Unstamped(data):
    """The bytes of a ZARN file (uudecoded when it is text) with its date zeroed."""
    if data.startswith(b"begin "):
        lines = data.replace(b"\r\n", b"\n").split(b"\n")
        body = bytearray()
        for line in lines[1:]:
            if line in (b"`", b"end", b""):
                break
            body += binascii.a2b_uu(line)
        return lines[0] + b"\n" + Unstamped(bytes(body))
    assert data[:4] == b"ZARN", data[:16]
    return data[:59] + bytes(4) + data[63:]


class PageTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="zarn-page-")
        cls.cli = Cli(os.path.join(cls.work, "files"))
        cls.downloads = os.path.join(cls.work, "downloads")
        os.makedirs(cls.downloads)
        cls.netlog = os.path.join(cls.work, "netlog.json")
        cls.MakeFiles()
        cls.browser = cls.Browser("profile", "en-US", ["--log-net-log=" + cls.netlog])

    @classmethod
    def Browser(cls, profile, language, flags=()):
        """Headless Chromium of a fresh profile in `language`, showing the page."""
        options = webdriver.ChromeOptions()
        for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--user-data-dir=" + os.path.join(cls.work, profile), "--lang=" + language, *flags]:
            options.add_argument(flag)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        options.add_experimental_option("prefs", {"download.default_directory": cls.downloads,
                                                  "download.prompt_for_download": False,
                                                  "intl.accept_languages": language})
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        service = Service("/usr/bin/chromedriver", env=dict(os.environ, TZ="UTC"))
        browser = webdriver.Chrome(service=service, options=options)
        browser.get("file://" + os.path.abspath(PAGE))
        return browser

    @classmethod
    def tearDownClass(cls):
        if cls.browser:
            cls.browser.quit()
        shutil.rmtree(cls.work, ignore_errors=True)

    @classmethod
    def MakeFiles(cls):
        cli = cls.cli
        text = b"".join(b"line %d of a text that compresses well\n" % i for i in range(40000))
        cli.Write("text.txt", text)
        cli.Write("random.bin", os.urandom(150000))
        cli.Write("empty.dat", b"")
        cli.Write("pass", PASSPHRASE.encode() + b"\n")
        cli.Write("wrong", b"not the passphrase\n")
        cli.Write("none", b"")
        for name in ("pass", "wrong", "none"):
            os.chmod(cli.Path(name), 0o600)
        cli.Run("keygen", "--no-passphrase", "-o", "me.id")
        cli.Run("keygen", "--no-passphrase", "-o", "other.id")
        cli.Run("keygen", "--passphrase-file", "pass", "-o", "locked.id")
        cls.keys = {name: cli.Run("pubkey", name + ".id", *(["--passphrase-file", "pass"] if name == "locked" else []))
                    .stdout.strip() for name in ("me", "other", "locked")}

    # What a person does.

    def El(self, id):
        return self.browser.find_element(By.ID, id)

    def Status(self):
        return self.El("status").text

    def WaitIdle(self):
        WebDriverWait(self.browser, WAIT).until(lambda _: self.El("stop").get_attribute("hidden") is not None)

    def Choose(self, id, path):
        self.browser.execute_script("arguments[0].value = ''", self.El(id))
        if path:
            self.El(id).send_keys(path)
        if id == "file":
            self.WaitIdle()

    def Type(self, id, text):
        self.El(id).clear()
        if text:
            self.El(id).send_keys(text)

    def Tick(self, id, on):
        if self.El(id).is_selected() != on:
            self.El(id).click()

    def About(self):
        """The description of the chosen file: label -> value."""
        terms = self.El("about").find_elements(By.TAG_NAME, "dt")
        values = self.El("about").find_elements(By.TAG_NAME, "dd")
        return {t.text: v.text for t, v in zip(terms, values)}

    def Press(self, id):
        self.El(id).click()
        self.WaitIdle()

    def Saved(self):
        """The result the page offers, saved through its link: (name, bytes),
        or None when it offers none."""
        save = self.El("save")
        if not save.is_displayed():
            return None
        for name in os.listdir(self.downloads):
            os.remove(os.path.join(self.downloads, name))
        name = save.get_attribute("download")
        save.click()
        target = os.path.join(self.downloads, name)
        deadline = time.time() + WAIT
        while not os.path.exists(target) or any(n.endswith(".crdownload") for n in os.listdir(self.downloads)):
            self.assertLess(time.time(), deadline, f"{name} was not saved: {os.listdir(self.downloads)}")
            time.sleep(0.1)
        with open(target, "rb") as f:
            return name, f.read()

    def Keys(self, passphrase="", identity=None):
        self.Type("passphrase", passphrase)
        self.Choose("identity", self.cli.Path(identity) if identity else None)

    # Opening what zarn-cli made.

    OPENED = [
        # name, zarn-cli encode options, file type shown, key for the page
        ("compressed", [], "compressed unscrambled", {}),
        ("stored", ["--no-compress"], "uncompressed unscrambled", {}),
        ("uuencoded", ["-u"], "compressed unscrambled uuencoded", {}),
        ("scrambled", ["--passphrase-file", "pass"], "compressed scrambled", {"passphrase": PASSPHRASE}),
        ("scrambled-uu", ["--passphrase-file", "pass", "-u", "--no-compress"], "uncompressed scrambled uuencoded",
         {"passphrase": PASSPHRASE}),
        ("encrypted", ["--passphrase-file", "pass", "-e"], "compressed encrypted", {"passphrase": PASSPHRASE}),
        ("encrypted-uu", ["--passphrase-file", "pass", "-e", "-u"], "compressed encrypted uuencoded",
         {"passphrase": PASSPHRASE}),
        ("recipients", ["-r", "me", "-r", "other"], "compressed encrypted to recipients", {"identity": "me.id"}),
        ("recipients-uu", ["-r", "other", "-u"], "compressed encrypted to recipients uuencoded",
         {"identity": "other.id"}),
        ("locked-identity", ["-r", "locked"], "compressed encrypted to recipients",
         {"identity": "locked.id", "passphrase": PASSPHRASE}),
    ]

    def Encoded(self, name, options, source="text.txt", message="From zarn-cli"):
        options = [self.keys.get(o, o) for o in options]
        self.cli.Run("encode", "-f", "-m", message, *options, "-o", name + ".zrn", source)
        return name + ".zrn"

    def testOpensEveryMethod(self):
        for name, options, kind, keys in self.OPENED:
            with self.subTest(name):
                for source in ("text.txt", "random.bin", "empty.dat"):
                    encoded = self.Encoded(f"{name}-{source}", options, source)
                    self.Choose("file", self.cli.Path(encoded))
                    about = self.About()
                    self.assertEqual(about.get("File type:"), kind)
                    sealed = "encrypted" in kind
                    self.assertEqual(about.get("Stored name:"), "sealed" if sealed else source)
                    self.assertEqual(about.get("Message:"), "sealed" if sealed else "From zarn-cli")
                    self.Keys(keys.get("passphrase", ""), keys.get("identity"))
                    self.Press("open")
                    self.assertEqual(self.Status(), SUCCESS)
                    self.assertEqual(self.Saved(), (source, self.cli.Read(source)))

    def testOpensPlainUuencodedFile(self):
        uu = subprocess.run(["uuencode", "plain name.txt"], input=self.cli.Read("text.txt"), capture_output=True,
                            check=True).stdout
        self.Choose("file", self.cli.Write("mailed.uue", uu))
        self.assertEqual(self.About().get("File type:"), "no ZARN header uuencoded")
        self.Keys()
        self.Press("open")
        self.assertEqual(self.Status(), SUCCESS)
        self.assertEqual(self.Saved(), ("plain name.txt", self.cli.Read("text.txt")))

    def testOpensADroppedFile(self):
        encoded = self.Encoded("dropped", ["-u"])
        self.browser.execute_script("""
            const bytes = Uint8Array.from(atob(arguments[0]), c => c.charCodeAt(0));
            const carried = new DataTransfer();
            carried.items.add(new File([bytes], arguments[1]));
            document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: carried, bubbles: true}));
            """, base64.b64encode(self.cli.Read(encoded)).decode(), encoded)
        self.WaitIdle()
        self.assertEqual(self.El("chosen").text, encoded)
        self.assertEqual(self.About().get("File type:"), "compressed unscrambled uuencoded")
        self.Keys()
        self.Press("open")
        self.assertEqual(self.Status(), SUCCESS)
        self.assertEqual(self.Saved(), ("text.txt", self.cli.Read("text.txt")))

    def testRefusesWhatZarnCliRefuses(self):
        compressed = self.cli.Read(self.Encoded("whole", []))
        uu = self.cli.Read(self.Encoded("whole-uu", ["-u"]))
        flipped = bytearray(compressed)
        flipped[400] ^= 0x20
        self.cli.Write("cut.zrn", compressed[:len(compressed) // 2])
        self.cli.Write("flipped.zrn", bytes(flipped))
        self.cli.Write("cut-uu.zrn", uu[:len(uu) // 2])
        self.cli.Write("junk-uu.zrn", uu.replace(b"\nM", b"\nZ", 1))
        self.Encoded("scrambled-wrong", ["--passphrase-file", "pass"])
        self.Encoded("encrypted-wrong", ["--passphrase-file", "pass", "-e"])
        self.Encoded("not-mine", ["-r", "other"])
        cases = [
            ("cut.zrn", {}, []),
            ("flipped.zrn", {}, []),
            ("cut-uu.zrn", {}, []),
            ("junk-uu.zrn", {}, []),
            ("scrambled-wrong.zrn", {"passphrase": "not the passphrase"}, ["--passphrase-file", "wrong"]),
            ("encrypted-wrong.zrn", {"passphrase": "not the passphrase"}, ["--passphrase-file", "wrong"]),
            ("encrypted-wrong.zrn", {}, ["--passphrase-file", "none"]),
            ("scrambled-wrong.zrn", {}, ["--passphrase-file", "none"]),
            ("not-mine.zrn", {"identity": "me.id"}, ["-i", "me.id"]),
            # zarn-cli asks for -i here; the page says what the dialog says.
            ("not-mine.zrn", {}, None),
        ]
        os.makedirs(self.cli.Path("refused"), exist_ok=True)
        for name, keys, options in cases:
            with self.subTest(name, **keys):
                expected = (self.cli.Message("decode", "-q", *options, "-t", "refused", name) if options is not None
                            else "Operation failed. There is no identity of yours to open this file with.")
                self.assertNotEqual(expected, "")
                self.Choose("file", self.cli.Path(name))
                self.Keys(keys.get("passphrase", ""), keys.get("identity"))
                self.Press("open")
                self.assertEqual(self.Status(), expected)
                self.assertIsNone(self.Saved())
                self.assertEqual(os.listdir(self.cli.Path("refused")), [])

    # Making what zarn-cli opens.

    MADE = [
        # name, ticked, passphrase, again, recipients, zarn-cli decode options, deterministic
        ("compressed", {"compress": True}, "", "", [], [], True),
        ("stored", {"compress": False}, "", "", [], [], True),
        ("uuencoded", {"compress": True, "uuencode": True}, "", "", [], [], True),
        ("stored-uu", {"compress": False, "uuencode": True}, "", "", [], [], True),
        ("scrambled", {"compress": True}, PASSPHRASE, "", [], ["--passphrase-file", "pass"], False),
        ("encrypted", {"compress": True, "encrypt": True}, PASSPHRASE, PASSPHRASE, [],
         ["--passphrase-file", "pass"], False),
        ("encrypted-uu", {"compress": False, "encrypt": True, "uuencode": True}, PASSPHRASE, PASSPHRASE, [],
         ["--passphrase-file", "pass"], False),
        ("recipients", {"compress": True, "encrypt": True}, "", "", ["me", "other"], ["-i", "other.id"], False),
    ]

    def Make(self, ticked, passphrase, again, recipients, message=""):
        for box in ("compress", "uuencode", "encrypt"):
            self.Tick(box, ticked.get(box, False))
        self.Keys(passphrase)
        self.Type("passphrase2", again)
        self.Type("recipients", "\n".join(self.keys[r] for r in recipients))
        self.Type("message", message)
        self.Press("make")

    def testMakesWhatZarnCliOpens(self):
        for name, ticked, passphrase, again, recipients, options, deterministic in self.MADE:
            with self.subTest(name):
                for source in ("text.txt", "random.bin"):
                    self.Choose("file", self.cli.Path(source))
                    self.Make(ticked, passphrase, again, recipients, "From the page")
                    self.assertEqual(self.Status(), SUCCESS)
                    saved, data = self.Saved()
                    self.assertEqual(saved, os.path.splitext(source)[0] + ".zrn")
                    made = self.cli.Write("made-" + saved, data)
                    self.cli.Run("decode", "-f", *options, "-o", "opened", made)
                    self.assertEqual(self.cli.Read("opened"), self.cli.Read(source))
                    info = json.loads(self.cli.Run("info", "--json", *options, made).stdout)
                    self.assertEqual(info.get("message", "From the page"), "From the page")
                    if deterministic:
                        cli = ["--no-compress"] if not ticked["compress"] else []
                        cli += ["-u"] if ticked.get("uuencode") else []
                        os.makedirs(self.cli.Path("cli"), exist_ok=True)
                        self.cli.Run("encode", "-f", "-m", "From the page", *cli, "-t", "cli", source)
                        self.assertEqual(Unstamped(data), Unstamped(self.cli.Read("cli/" + saved)))

    def testRefusesKeysThatAreNone(self):
        self.cli.Write("not-an.id", b"just some text\n")
        encoded = self.Encoded("for-me", ["-r", "me"])
        self.Choose("file", self.cli.Path(encoded))
        self.Keys("", "not-an.id")
        self.Press("open")
        self.assertEqual(self.Status(), "not-an.id: not a ZARN identity")
        self.assertIsNone(self.Saved())
        self.Choose("file", self.cli.Path("text.txt"))
        self.Make({"compress": True}, "", "", [])
        self.Type("recipients", self.keys["me"] + "\nzarn1notakey")
        self.Press("make")
        self.assertEqual(self.Status(), "recipients file 'Recipients' line 2: not a ZARN key")
        self.assertIsNone(self.Saved())

    def testRefusesPassphrasesThatDiffer(self):
        self.Choose("file", self.cli.Path("text.txt"))
        self.Make({"compress": True, "encrypt": True}, PASSPHRASE, PASSPHRASE + " ", [])
        self.assertEqual(self.Status(), "the two passphrases differ")
        self.assertIsNone(self.Saved())

    def testStopEndsARunWithNothingToSave(self):
        big = self.cli.Write("big.bin", os.urandom(1 << 20) * 48)
        self.Choose("file", big)
        for box in ("compress", "uuencode", "encrypt"):
            self.Tick(box, box == "compress")
        self.Keys()
        self.Type("passphrase2", "")
        self.Type("recipients", "")
        self.El("make").click()
        try:
            WebDriverWait(self.browser, WAIT).until(lambda _: "%" in self.Status())
        except TimeoutException:
            self.fail("no percentage while working: " + self.Status())
        self.assertRegex(self.Status(), r"(\.\.\.|\d+%)$")
        self.El("stop").click()
        self.WaitIdle()
        self.assertEqual(self.Status(), "Operation stopped.")
        self.assertIsNone(self.Saved())

    def testSpeaksTheBrowsersLanguage(self):
        encoded = self.Encoded("auf-deutsch", ["--passphrase-file", "pass"])
        english = self.browser
        type(self).browser = self.Browser("profile-de", "de-DE")
        try:
            self.assertEqual(self.El("open").text, "Öffnen")
            self.assertEqual(self.El("passphrase").accessible_name, "Passphrase:")
            self.Choose("file", self.cli.Path(encoded))
            self.assertEqual(self.About().get("Dateityp:"), "komprimiert verwürfelt")
            self.Keys("not the passphrase")
            self.Press("open")
            self.assertEqual(self.Status(), encoded + ": Vorgang fehlgeschlagen. Die Passphrase scheint falsch zu sein."
                             " Bitte beachten Sie, dass die Passphrase Groß- und Kleinschreibung unterscheidet und"
                             " dass alle Leerzeichen zählen, am Ende wie innerhalb.")
            self.assertIsNone(self.Saved())
        finally:
            self.browser.quit()
            type(self).browser = english

    def testZzNothingLeavesThePage(self):
        """Run last, over everything the other tests made the page do."""
        resources = self.browser.execute_script("return performance.getEntriesByType('resource').map(e => e.name)")
        self.assertEqual(resources, [])
        refused = [entry["message"] for entry in self.browser.get_log("browser")
                   if "Content Security Policy" in entry["message"] or "net::" in entry["message"]]
        self.assertEqual(refused, [])
        # The network log of the whole browser: no request for anything but the page's own file and blobs.
        self.browser.quit()
        type(self).browser = None
        with open(self.netlog) as f:
            log = json.load(f)
        # The browser's own requests (updates, its start page) have no origin; the page's have one.
        start = log["constants"]["logEventTypes"]["URL_REQUEST_START_JOB"]
        requested = {event["params"]["url"] for event in log.get("events", []) if event["type"] == start
                     and event["params"].get("initiator", "not an origin") != "not an origin"}
        self.assertTrue(all(url.startswith(("file:", "blob:", "data:")) for url in requested), requested)


def main():
    global PAGE, CLI
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--page", required=True)
    parser.add_argument("--cli", required=True)
    args, rest = parser.parse_known_args()
    PAGE, CLI = os.path.abspath(args.page), os.path.abspath(args.cli)
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
